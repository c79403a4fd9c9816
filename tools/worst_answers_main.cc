// Writes the answers of WorstAnswerNames into DIR as NAME.json, and lists each name with its
// environment and whether it is within the limits, for measuring runs against a stand-in bank:
//   worst_answers DIR
#include <fstream>
#include <iostream>

#include "tools/worst_answers.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: worst_answers DIR\n";
    return 2;
  }
  for (const std::string& name : quorvant::WorstAnswerNames()) {
    const quorvant::WorstAnswer answer = quorvant::MakeWorstAnswer(name);
    std::ofstream(std::string(argv[1]) + "/" + name + ".json", std::ios::binary) << answer.body;
    std::cout << name << (answer.refusal.empty() ? " within" : " over");
    for (const auto& [variable, value] : answer.environment)
      std::cout << ' ' << variable << '=' << value;
    std::cout << '\n';
  }
}
