#include "quotes/latest_body_decoder.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory_resource>
#include <utility>

#include "quotes/answer_limits.h"
#include "quotes/json_syntax_error.h"
#include "quotes/reader_input.h"
#include "text/quoted_text.h"
#include "text/string_util.h"
#include "text/utf8.h"

namespace quorvant {
namespace {

struct TextField {
  std::string_view key;
  QuoteText GetLatestData::*member;
};

constexpr TextField kQuoteFields[] = {
    {"currencyType", &GetLatestData::CurrencyType},
    {"currencyCHName", &GetLatestData::CurrencyCHName},
    {"currencyENName", &GetLatestData::CurrencyENName},
    {"reference", &GetLatestData::Reference},
    {"foreignBuy", &GetLatestData::ForeignBuy},
    {"foreignSell", &GetLatestData::ForeignSell},
    {"cashBuy", &GetLatestData::CashBuy},
    {"cashSell", &GetLatestData::CashSell},
    {"publishDate", &GetLatestData::PublishDate},
    {"publishTime", &GetLatestData::PublishTime},
};

// Simple case folding of one code point, as far as it matters for our keys, which are all
// ASCII: besides the ASCII capitals only U+017F (long s) and U+212A (Kelvin sign) fold onto an
// ASCII letter.
char32_t FoldTowardsAscii(char32_t code_point) {
  if (code_point >= 'A' && code_point <= 'Z') return code_point + ('a' - 'A');
  if (code_point == 0x017F) return 's';
  if (code_point == 0x212A) return 'k';
  return code_point;
}

// Whether key names the field field_key under case folding.
bool KeyMatches(std::string_view key, std::string_view field_key) {
  std::size_t pos = 0;
  for (const char c : field_key) {
    if (pos == key.size()) return false;
    const DecodedCodePoint decoded = DecodeUtf8(key, pos);
    if (FoldTowardsAscii(decoded.code_point) != FoldTowardsAscii(static_cast<unsigned char>(c))) {
      return false;
    }
    pos += decoded.length;
  }
  return pos == key.size();
}

// The memory of RapidJSON's stack, which holds the arrays and objects open, from the memory the
// decoder is given. RapidJSON frees a block without its size, so each block begins with a header
// that keeps it and the resource; a failure throws, as RapidJSON uses what it is given unchecked.
class ParserStackAllocator {
 public:
  // RapidJSON names a default allocator in code it never runs when it is given one.
  ParserStackAllocator() = default;
  explicit ParserStackAllocator(std::pmr::memory_resource& memory) : memory_(&memory) {}

  void* Malloc(std::size_t size) {
    if (size == 0) return nullptr;
    std::pmr::memory_resource* resource = memory_;
    auto* header = static_cast<Header*>(resource->allocate(sizeof(Header) + size));
    *header = {size, resource};
    return header + 1;
  }
  void* Realloc(void* block, std::size_t old_size, std::size_t size) {
    void* grown = Malloc(size);
    if (block != nullptr && grown != nullptr) std::memcpy(grown, block, std::min(old_size, size));
    Free(block);
    return grown;
  }
  static void Free(void* block) {
    if (block == nullptr) return;
    Header* header = static_cast<Header*>(block) - 1;
    header->resource->deallocate(header, sizeof(Header) + header->size);
  }

 private:
  struct alignas(std::max_align_t) Header {
    std::size_t size;
    std::pmr::memory_resource* resource;
  };

  std::pmr::memory_resource* memory_ = std::pmr::new_delete_resource();
};

// Fills a GetLatestBody from RapidJSON's events, keeping the first type mismatch.
class LatestBodyHandler
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, LatestBodyHandler> {
 public:
  LatestBodyHandler(const ReaderInput& stream, std::string_view json, MadeTexts& made,
                    const QuoteTableShape& table, std::pmr::memory_resource& memory)
      : body{0, std::pmr::string(&memory), std::pmr::vector<GetLatestData>(&memory)},
        stream_(stream),
        json_(json),
        made_(made),
        limits_(table) {
    for (std::size_t i = 0; i < std::size(kQuoteFields); ++i) {
      slots_[i] = limits_.SlotOf(kQuoteFields[i].member);
    }
  }

  GetLatestBody body;
  std::optional<std::string> mismatch;
  std::optional<AnswerTooLarge> too_large;
  bool too_deep = false;

  bool Null() { return Value(Kind::kNull); }
  bool Bool(bool) { return Value(Kind::kBool); }
  // What RapidJSON gives of a number or a string is the stream's: it reads them in situ.
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return Value(Kind::kNumber); }
  bool String(const char*, rapidjson::SizeType, bool) { return Value(Kind::kString); }
  bool StartObject() { return Open() && Value(Kind::kObject); }
  bool StartArray() { return Open() && Value(Kind::kArray); }
  bool Key(const char*, rapidjson::SizeType, bool) {
    if (skip_depth_ == 0) SelectField(stream_.Text());
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  enum class Kind { kNull, kBool, kNumber, kString, kObject, kArray };
  enum class Level { kTop, kBody, kData, kQuote };
  enum class BodyField { kNone, kCode, kMessage, kData };

  void SelectField(std::string_view key) {
    if (level_ == Level::kBody) {
      body_field_ = KeyMatches(key, "code")      ? BodyField::kCode
                    : KeyMatches(key, "message") ? BodyField::kMessage
                    : KeyMatches(key, "data")    ? BodyField::kData
                                                 : BodyField::kNone;
    } else {
      quote_field_ = QuoteFieldNamed(key);
    }
  }

  // The bank spells every key exactly, in the order of kQuoteFields, so the field after the last
  // one is looked for first, then every field exactly. No two of our keys fold alike: when a key
  // matches one exactly, no other matches it under folding.
  const TextField* QuoteFieldNamed(std::string_view key) const {
    const TextField* next = quote_field_ == nullptr ? kQuoteFields : quote_field_ + 1;
    if (next != std::end(kQuoteFields) && SameBytes(key, next->key)) return next;
    for (const TextField& field : kQuoteFields) {
      if (SameBytes(key, field.key)) return &field;
    }
    for (const TextField& field : kQuoteFields) {
      if (KeyMatches(key, field.key)) return &field;
    }
    return nullptr;
  }

  bool Value(Kind kind) {
    if (skip_depth_ > 0) {
      if (kind == Kind::kObject || kind == Kind::kArray) ++skip_depth_;
      return true;
    }
    switch (level_) {
      case Level::kTop:
        return TopValue(kind);
      case Level::kBody:
        return BodyValue(kind);
      case Level::kData:
        return DataElement(kind);
      case Level::kQuote:
        return QuoteValue(kind);
    }
    return true;
  }

  bool TopValue(Kind kind) {
    if (kind == Kind::kObject) {
      level_ = Level::kBody;
    } else if (kind != Kind::kNull) {
      Mismatch(kind, "value of type GetLatestBody");
    }
    return true;
  }

  bool BodyValue(Kind kind) {
    switch (body_field_) {
      case BodyField::kNone:
        if (kind == Kind::kObject || kind == Kind::kArray) skip_depth_ = 1;
        break;
      case BodyField::kCode:
        if (kind == Kind::kNumber && ParseCode()) break;
        if (kind != Kind::kNull) BodyMismatch(kind, "code", "int32");
        break;
      case BodyField::kMessage:
        if (kind == Kind::kString) {
          // Never shown: kept as it came, not widened by replacement characters.
          body.Message = stream_.Text();
        } else if (kind != Kind::kNull) {
          BodyMismatch(kind, "message", "string");
        }
        break;
      case BodyField::kData:
        if (kind == Kind::kArray || kind == Kind::kNull) {
          // Each occurrence of "data" starts the list afresh.
          body.Data.clear();
          if (kind == Kind::kArray) {
            // Room for as many quotes as the rest of the answer can hold ("{}," each), within the
            // limit: the quotes never move as the list grows, and room they leave unused is
            // address space only, never touched.
            body.Data.reserve(std::min((json_.size() - stream_.Tell() + 1) / 3, kMaxQuotes));
            level_ = Level::kData;
          }
        } else {
          BodyMismatch(kind, "data", "[]GetLatestData");
        }
        break;
    }
    return true;
  }

  bool DataElement(Kind kind) {
    if (kind == Kind::kObject || kind == Kind::kNull) {
      if (!Within(limits_.AddQuote())) return false;
      body.Data.emplace_back();
      quote_field_ = nullptr;
      if (kind == Kind::kObject) level_ = Level::kQuote;
    } else {
      BodyMismatch(kind, "data", "GetLatestData");
    }
    return true;
  }

  bool QuoteValue(Kind kind) {
    if (quote_field_ == nullptr) {
      if (kind == Kind::kObject || kind == Kind::kArray) skip_depth_ = 1;
    } else if (kind == Kind::kString) {
      const std::size_t slot = slots_[quote_field_ - kQuoteFields];
      const std::string_view text = stream_.Text();
      QuoteText& value = body.Data.back().*(quote_field_->member);
      // A key that comes again replaces its value: a copy made for the one before is of no use.
      made_.TakeBack(TextOf(value, json_, made_));
      if (stream_.TextIsPrintableAscii()) {
        if (!Within(limits_.AddPrintableAscii(slot, text.size()))) return false;
        value = {static_cast<std::uint32_t>(text.data() - json_.data()),
                 static_cast<std::uint32_t>(text.size())};
      } else {
        if (!Within(limits_.AddText(slot, text))) return false;
        value = Kept(text);
      }
    } else if (kind != Kind::kNull) {
      Mismatch(kind,
               "GetLatestData field data." + std::string(quote_field_->key) + " of type string");
    }
    return true;
  }

  // Where text stays: in the answer when it stands there as valid UTF-8, else made anew, valid
  // UTF-8 either way. The body's cap and the budget keep both far within 32 bits.
  QuoteText Kept(std::string_view text) {
    const auto size = static_cast<std::uint32_t>(ValidUtf8Size(text));
    if (stream_.TextInAnswer() && size == text.size()) {
      return {static_cast<std::uint32_t>(text.data() - json_.data()), size};
    }
    const std::string_view made =
        made_.Add(size, [text](std::pmr::string& valid) { AppendValidUtf8(valid, text); });
    return {static_cast<std::uint32_t>(json_.size() + made_.PlaceOf(made)), size};
  }

  // Stops the reading at a level beyond the limit, before RapidJSON's stack grows further.
  bool Open() {
    too_deep = ++depth_ > kMaxJsonNesting;
    return !too_deep;
  }

  bool Close() {
    --depth_;
    if (skip_depth_ > 0) {
      --skip_depth_;
    } else if (level_ == Level::kQuote) {
      level_ = Level::kData;
    } else if (level_ == Level::kData) {
      level_ = Level::kBody;
    } else {
      level_ = Level::kTop;
    }
    return true;
  }

  // "code" takes integers of the signed 32-bit range only: no fraction, no exponent.
  bool ParseCode() {
    std::int32_t code = 0;
    const std::string_view number = stream_.Number();
    const char* end = number.data() + number.size();
    const auto [stop, ec] = std::from_chars(number.data(), end, code);
    if (ec != std::errc() || stop != end) return false;
    body.Code = code;
    return true;
  }

  void BodyMismatch(Kind kind, std::string_view key, std::string_view type) {
    Mismatch(kind, "GetLatestBody field " + std::string(key) + " of type " + std::string(type));
  }

  // Stops the reading at once: a limit outranks every error that may follow.
  bool Within(std::optional<AnswerTooLarge> exceeded) {
    too_large = std::move(exceeded);
    return !too_large;
  }

  // Keeps the first mismatch, of a value of kind read into target; a container met in the wrong
  // place is skipped as a whole.
  void Mismatch(Kind kind, const std::string& target) {
    if (!mismatch) mismatch = "json: cannot unmarshal " + Met(kind) + " into " + target;
    if (kind == Kind::kObject || kind == Kind::kArray) skip_depth_ = 1;
  }

  // The value met, as the error texts name it.
  std::string Met(Kind kind) const {
    switch (kind) {
      case Kind::kNull:
        return "null";
      case Kind::kBool:
        return "bool";
      case Kind::kNumber:
        return "number " + EchoedText(stream_.Number());
      case Kind::kString:
        return "string";
      case Kind::kObject:
        return "object";
      case Kind::kArray:
        return "array";
    }
    return {};
  }

  const ReaderInput& stream_;
  std::string_view json_;
  MadeTexts& made_;
  Level level_ = Level::kTop;
  BodyField body_field_ = BodyField::kNone;
  const TextField* quote_field_ = nullptr;
  int depth_ = 0;  // of the arrays and objects open
  int skip_depth_ = 0;
  AnswerLimits limits_;
  std::array<std::size_t, std::size(kQuoteFields)> slots_{};  // each field's slot in the limits
};

using LatestBodyReader =
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ParserStackAllocator>;
// Iterative: nesting takes room on RapidJSON's stack, not on the thread's.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag;

}  // namespace
}  // namespace quorvant

// RapidJSON's hook for a stream that can take the plain text of a string at once, which it
// fills for its own streams alone.
template <>
template <>
inline void quorvant::LatestBodyReader::ScanCopyUnescapedString(quorvant::ReaderInput& stream,
                                                                quorvant::ReaderInput&) {
  stream.TakePlainText();
}

// RapidJSON's skip of white space, which it specialises for its own streams too: inline.
template <>
inline void rapidjson::SkipWhitespace(quorvant::ReaderInput& is) {
  for (char c = is.Peek(); c == ' ' || c == '\n' || c == '\r' || c == '\t'; c = is.Peek())
    is.Take();
}

// A number is taken whole by the stream, whatever its size, and handed on as its text.
template <>
template <>
inline void quorvant::LatestBodyReader::ParseNumber<quorvant::kParseFlags>(
    quorvant::ReaderInput& is, quorvant::LatestBodyHandler& handler) {
  const std::size_t start = is.Tell();
  if (const rapidjson::ParseErrorCode fault = is.TakeNumber()) {
    RAPIDJSON_PARSE_ERROR(fault, is.Tell());
  }
  if (!handler.RawNumber(nullptr, 0, false)) {
    RAPIDJSON_PARSE_ERROR(rapidjson::kParseErrorTermination, start);
  }
}

namespace quorvant {

DecodedLatestBody DecodeLatestBody(std::string_view json, MadeTexts& made,
                                   const QuoteTableShape& table,
                                   std::pmr::memory_resource& memory) {
  ReaderInput stream(json, &memory);
  LatestBodyHandler handler(stream, json, made, table, memory);
  ParserStackAllocator allocator(memory);
  LatestBodyReader reader(&allocator);
  const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, handler);
  if (handler.too_large) return {{}, handler.too_large->what()};
  if (handler.too_deep) return {{}, JsonNestingErrorText(json, result.Offset())};
  if (result.IsError()) return {{}, JsonSyntaxErrorText(json, result.Code(), result.Offset())};
  // RapidJSON takes a NUL byte for the end of the input: one after the value is an error.
  if (stream.Tell() < json.size()) {
    return {
        {},
        JsonSyntaxErrorText(json, rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell())};
  }
  if (handler.mismatch) return {{}, handler.mismatch};
  return {std::move(handler.body), std::nullopt};
}

}  // namespace quorvant
