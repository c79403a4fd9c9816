/*
 * Joins the contacts and two rules of 40 hyphens into one text and hands it over in one write.
 */
#include "frontend/banner.h"

namespace quorvant {

void AuthorInformation(OutputStream& out, const AuthorContacts& contacts) {
  const std::string rule(40, '-');
  out.Write("welcome to our website " + contacts.url + "\n" + rule + "\n" + "软件名称：Quorvant\n" +
            "腾讯扣扣：" + contacts.qq + "\n" + "电子邮箱：" + contacts.email + "\n" + rule + "\n");
}

}  // namespace quorvant
