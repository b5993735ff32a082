// The statements of logic (if, else, repeat, while), the names of objects, and the
// expressions and arguments they read: numbers, strings, sprite-track variables and
// object names joined by operators.

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "player/script/command_names.h"
#include "player/script/parse_context.h"
#include "player/script/script.h"
#include "player/script/statement_parsers.h"

namespace pelo::player {

namespace {

using Op = ExpressionOp;

// The cast matters: the <cctype> functions are undefined for negative values, which a plain char
// can have for bytes above 127.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// '-' belongs to names after the first byte, so "a-b" is one name; a subtraction of names needs a
// blank before the minus, as in "a - b".
bool IsNameByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Words an object may not be named, since expressions read them as operators.
bool IsReservedWord(std::string_view word) {
  // ParseObject refuses these words. Without that, a name such as "not" could be declared but
  // would be taken as the operator when an expression reads it.
  return word == "and" || word == "or" || word == "not" || word == "var";
}

// Reads an expression from the text of a line, a token at a time, into postfix steps.
// Parentheses nest at most kMaxDepth deep, so that the reading's own depth is bounded.
class ExpressionParser {
 public:
  // One count covers parentheses, "not" and unary minus together, as each of them makes the parser
  // call itself.
  static constexpr int kMaxDepth = 64;

  // Holds a view of the text and a reference to the context, so both have to outlive the parser.
  ExpressionParser(ParseContext& context, std::string_view text) : context_(context), text_(text) {}

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // How many bytes were read. The parser works on its own view, so after a success the caller
  // passes this number to LineReader::Skip to bring the reader level.
  size_t Used() const { return position_; }

  // The whole expression, up to the end of the text or a comment.
  bool Whole(Expression& expression) {
    out_ = &expression;
    Or();
    SkipBlanks();
    // The grammar stops quietly at the first thing it can't continue with. In "1 2" it stops after
    // the 1, and this check turns the leftover "2" into an error.
    if (!Failed() && !AtEnd()) Fail("unexpected " + QuoteWord(Token()) + " in the expression");
    return !Failed();
  }
  // One value: var(...), (EXPR) or a number, string or name; what follows is the caller's.
  bool Value(Expression& expression) {
    // Enters the grammar at its tightest level, so no operator after the value is taken: from
    // "var(3) + 1" it reads var(3) and leaves " + 1".
    out_ = &expression;
    Primary();
    return !Failed();
  }

 private:
  ParseContext& context_;
  std::string_view text_;
  size_t position_ = 0;
  int depth_ = 0;
  Expression* out_ = nullptr;
  std::string error_;

  void Fail(std::string message) {
    // Keeps the first error, which is nearest the cause; later ones met while the calls unwind are
    // dropped.
    if (error_.empty()) error_ = std::move(message);
  }
  void SkipBlanks() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) ++position_;
  }
  // A '#' counts as the end, since it starts a comment. One inside a string is not seen here,
  // because Primary hands strings to LineReader whole.
  bool AtEnd() const { return position_ == text_.size() || text_[position_] == '#'; }
  // The next run of bytes up to a blank, for messages.
  std::string_view Token() const {
    size_t end = position_;
    while (end < text_.size() && text_[end] != ' ' && text_[end] != '\t') ++end;
    return text_.substr(position_, end - position_);
  }
  bool Take(std::string_view symbol) {
    // Blanks are skipped even when the symbol does not follow, so a failed Take can still move the
    // position, though never past anything but blanks.
    SkipBlanks();
    if (text_.substr(position_, symbol.size()) != symbol) return false;
    position_ += symbol.size();
    return true;
  }
  // A word operator: the word, not the start of a longer name.
  bool TakeWord(std::string_view word) {
    SkipBlanks();
    if (text_.substr(position_, word.size()) != word) return false;
    // Looks at the byte after the word, so that "or" does not match the start of "order", nor of
    // "or-1", as '-' is a name byte too.
    size_t after = position_ + word.size();
    if (after < text_.size() && IsNameByte(text_[after])) return false;
    position_ = after;
    return true;
  }
  // Appends an operator behind the operands already written. "1 + 2 * 3" becomes the steps 1, 2,
  // 3, multiply, add.
  void Emit(Op op) { out_->steps.push_back({op, 0, {}, std::nullopt, 0}); }

  // The loosest level of the grammar. Each level reads its operands through the next tighter one:
  // or, and, not, comparison, sum, term, unary, primary. The loops stop once an error is set, so a
  // failed operand does not lead to more reading.
  void Or() {
    And();
    while (!Failed() && TakeWord("or")) {
      And();
      Emit(Op::kOr);
    }
  }
  void And() {
    Not();
    while (!Failed() && TakeWord("and")) {
      Not();
      Emit(Op::kAnd);
    }
  }
  void Not() {
    // "not" binds looser than a comparison: "not 1 == 2" negates the result of 1 == 2, not the 1.
    if (TakeWord("not")) {
      if (!Deeper()) return;
      Not();
      --depth_;
      Emit(Op::kNot);
      return;
    }
    Comparison();
  }
  void Comparison() {
    Sum();
    // The two-byte symbols have to stand before "<" and ">": tried first, "<" would match the
    // start of "<=" and leave a stray "=".
    static constexpr std::pair<std::string_view, Op> kComparisons[] = {
        {"==", Op::kEqual}, {"!=", Op::kNotEqual}, {"<=", Op::kLessOrEqual},
        {">=", Op::kGreaterOrEqual}, {"<", Op::kLess}, {">", Op::kGreater}};
    for (const auto& [symbol, op] : kComparisons) {
      if (!Failed() && Take(symbol)) {
        Sum();
        Emit(op);
        // Takes one comparison at most. In "1 < 2 < 3" the second "<" is left over, and Whole
        // reports it as unexpected.
        return;
      }
    }
  }
  // Emits as soon as the right side is read, which makes the operators group from the left: "9 - 4
  // - 2" gives the steps 9, 4, subtract, 2, subtract, so 3. A '-' after a complete term is taken
  // here first, so "5 -3" subtracts too.
  void Sum() {
    Term();
    while (!Failed()) {
      if (Take("+")) {
        Term();
        Emit(Op::kAdd);
      } else if (Take("-")) {
        Term();
        Emit(Op::kSubtract);
      } else {
        return;
      }
    }
  }
  void Term() {
    Unary();
    while (!Failed()) {
      Op op;
      if (Take("*")) op = Op::kMultiply;
      else if (Take("/")) op = Op::kDivide;
      else if (Take("%")) op = Op::kRemainder;
      else return;
      Unary();
      Emit(op);
    }
  }
  void Unary() {
    SkipBlanks();
    // A '-' before a digit belongs to the number.
    if (position_ + 1 < text_.size() && text_[position_] == '-' &&
        !std::isdigit(static_cast<unsigned char>(text_[position_ + 1])) && text_[position_ + 1] != '.') {
      // Reached for a minus before something other than a digit or '.', as in "-(1 + 2)" or
      // "-var(3)". "-3" skips this and goes to Number as one token.
      ++position_;
      if (!Deeper()) return;
      Unary();
      --depth_;
      Emit(Op::kNegate);
      return;
    }
    Primary();
  }
  bool Deeper() {
    // Each caller lowers depth_ again after the nested reading. When this fails the count stays
    // raised, which does no harm, as the error already ends the parse. The 64th level passes and
    // the 65th fails.
    if (++depth_ > kMaxDepth) {
      Fail("an expression nests at most " + std::to_string(kMaxDepth) + " deep");
      return false;
    }
    return true;
  }

  void Primary() {
    SkipBlanks();
    // An earlier error ends the reading here, so no further steps are added after it.
    if (Failed()) return;
    if (AtEnd()) {
      Fail("missing value in the expression");
      return;
    }
    char first = text_[position_];
    if (first == '(') {
      ++position_;
      if (!Deeper()) return;
      Or();
      --depth_;
      if (!Failed() && !Take(")")) Fail("missing \")\" in the expression");
      return;
    }
    if (first == '"') {
      // The string is read by a LineReader of its own that starts at the quote. Its position
      // therefore counts from there and is added to this parser's.
      LineReader reader(text_.substr(position_));
      std::optional<std::string> text = reader.String("string");
      if (!text) {
        Fail(reader.Error());
        return;
      }
      position_ += reader.Position();
      out_->steps.push_back({Op::kString, 0, std::move(*text), std::nullopt, 0});
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '.') {
      Number();
      return;
    }
    if (IsNameStart(first)) {
      size_t start = position_;
      while (position_ < text_.size() && IsNameByte(text_[position_])) ++position_;
      std::string_view word = text_.substr(start, position_ - start);
      // The '(' has to follow "var" directly. "var (3)" goes to Name instead and fails there, as
      // ParseObject lets no object be called var.
      if (word == "var" && position_ < text_.size() && text_[position_] == '(') {
        Variable();
        return;
      }
      Name(word);
      return;
    }
    Fail("unexpected " + QuoteWord(Token()) + " in the expression");
  }

  // Gathers letters, digits and dots greedily and leaves the judgement to ParseNumber, so "12ab"
  // is reported as one bad number rather than as 12 and a name.
  void Number() {
    size_t start = position_;
    if (text_[position_] == '-') ++position_;
    while (position_ < text_.size()) {
      char c = text_[position_];
      // A sign after 'e' continues the token, so "1e-5" is one number. In hexadecimal 'e' is a
      // digit, so "0x1e-5" ends at 0x1e and the rest is a subtraction.
      bool exponentSign = (c == '+' || c == '-') && position_ > start &&
                          (text_[position_ - 1] == 'e' || text_[position_ - 1] == 'E') &&
                          text_.substr(start, 2) != "0x" && text_.substr(start, 3) != "-0x";
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && !exponentSign) break;
      ++position_;
    }
    std::string_view token = text_.substr(start, position_ - start);
    // The qualified name is needed because the method Number hides the type inside this class.
    pelo::player::Number number;
    if (NumberProblem problem = ParseNumber(token, number); problem != NumberProblem::kNone) {
      Fail(DescribeNumberProblem(problem, token));
      return;
    }
    if (!number.isFloat && (number.integer < kScriptIntegerMin || number.integer > kScriptIntegerMax)) {
      Fail("integer out of range: " + Excerpt(token));
      return;
    }
    // A number step carries a float, so integers are converted once they have passed the range
    // check.
    float value = number.isFloat ? number.real : static_cast<float>(number.integer);
    out_->steps.push_back({Op::kNumber, value, {}, std::nullopt, 0});
  }

  // var(VAR) of the calling track, var(PATH,VAR) of the sprite track PATH names.
  void Variable() {
    ++position_;  // '('
    // Ends at the first ')', so the parts of var(...) are plain text with no parentheses inside,
    // not expressions.
    size_t close = text_.find(')', position_);
    if (close == std::string_view::npos) {
      Fail("missing \")\" after var(");
      return;
    }
    std::string_view inside = text_.substr(position_, close - position_);
    position_ = close + 1;
    // The track stays empty for var(VAR), which is how the step tells the calling track from a
    // named one.
    ExpressionStep step{Op::kVariable, 0, {}, std::nullopt, 0};
    std::string_view id = inside;
    if (size_t comma = inside.find(','); comma != std::string_view::npos) {
      // The path gets its own reader, cut at the first comma, so its errors have to be copied over
      // by hand. End then refuses anything left between the path and the comma.
      LineReader path(inside.substr(0, comma));
      step.track = context_.NamedTrack(path, TrackKind::kSprite);
      if (!step.track) {
        Fail(path.Error());
        return;
      }
      path.End();
      if (path.Failed()) {
        Fail(path.Error());
        return;
      }
      id = inside.substr(comma + 1);
    }
    LineReader variable(id);
    std::optional<int32_t> number = variable.Int32("variable ID");
    variable.End();
    // Covers both a failed number and leftovers found by End, and it has to come before *number is
    // read below.
    if (variable.Failed()) {
      Fail(variable.Error());
      return;
    }
    step.variable = *number;
    out_->steps.push_back(std::move(step));
  }

  void Name(std::string_view word) {
    // Names are resolved while the line is parsed, so an object line has to stand before the first
    // expression that uses its name.
    auto found = context_.objectNames.find(word);
    if (found == context_.objectNames.end()) {
      Fail(UnknownName(context_, word));
      return;
    }
    out_->steps.push_back({Op::kNumber, static_cast<float>(found->second), {}, std::nullopt, 0});
  }
};

// The next free ObjectID of a class: the lowest that the script has neither named nor
// written before.
uint32_t NextFreeID(const ParseContext& context, uint8_t topByte) {
  // Starts at 1 in the low 24 bits and steps over the run of IDs in use, which the set gives in
  // ascending order. For top byte 2 with 0x02000001, 0x02000002 and 0x02000004 taken, the result
  // is 0x02000003.
  uint32_t id = (uint32_t{topByte} << 24) | 1;
  for (auto used = context.usedObjectIDs.lower_bound(id); used != context.usedObjectIDs.end() && *used == id; ++used)
    ++id;
  return id;
}

std::string ClassChoices() {
  std::vector<std::string> words;
  for (const ClassDescription* owner : ScriptClasses()) words.push_back(ClassWord(*owner));
  // Sorted so that the message does not depend on the order ScriptClasses gives.
  std::sort(words.begin(), words.end());
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// The condition of if and while, the count of repeat: the rest of the line.
std::optional<Expression> RestAsExpression(ParseContext& context, LineReader& reader) {
  // Tested ahead of the parser so that the message can name the statement instead of speaking of a
  // missing value.
  if (reader.AtEnd()) {
    reader.Fail("missing expression after " + std::string(context.keyword));
    return std::nullopt;
  }
  Expression expression;
  ExpressionParser parser(context, reader.Remaining());
  if (!parser.Whole(expression)) {
    reader.Fail(parser.Error());
    return std::nullopt;
  }
  // The parser read a copy of the remaining text, so the reader is still before the expression and
  // has to be moved past it.
  reader.Skip(parser.Used());
  return expression;
}

}  // namespace

std::string UnknownName(const ParseContext& context, std::string_view word) {
  std::vector<std::string_view> names;
  for (const auto& [name, id] : context.objectNames) names.push_back(name);
  std::string message = "unknown name " + QuoteWord(word) + " (an object line gives a name first)";
  for (std::string_view name : names) {
    // The allowed distance grows with the word: one edit for up to five letters, two for six to
    // eight. The first name in the map's order that is near enough is suggested.
    if (EditDistance(word, name, 2) <= std::max<size_t>(1, word.size() / 3))
      return "unknown name " + QuoteWord(word) + " (did you mean " + std::string(name) + "?)";
  }
  return message;
}

bool ReadArgument(ParseContext& context, LineReader& reader, Argument& argument) {
  std::string_view rest = reader.Remaining();
  // Decided before the test for names, because "var(" also begins like a name and would be looked
  // up as an object.
  bool expression = rest.starts_with("var(") || rest.starts_with('(');
  if (!expression && !rest.empty() && IsNameStart(rest[0])) {
    std::string_view word = reader.Word();
    auto found = context.objectNames.find(word);
    if (found == context.objectNames.end()) {
      reader.Fail(UnknownName(context, word));
      return false;
    }
    // An object's name stands for its ObjectID, passed with the same 32 bits as a signed number.
    argument.value = static_cast<int32_t>(found->second);
    return true;
  }
  if (!expression) {
    std::optional<Literal> value = reader.ReadLiteral("argument");
    if (!value) return false;
    // A number with any of its top four bits set may be an ObjectID, so it is noted for NextFreeID
    // to step over. The unsigned cast makes negative numbers count as large ones: -1 is noted as
    // 0xFFFFFFFF.
    if (const int32_t* number = std::get_if<int32_t>(&*value); number && static_cast<uint32_t>(*number) > 0x0FFFFFFF)
      context.usedObjectIDs.insert(static_cast<uint32_t>(*number));
    argument.value = std::move(*value);
    return true;
  }
  Expression read;
  ExpressionParser parser(context, rest);
  // Value and not Whole, because more arguments may follow on the line. An operator therefore has
  // to stand inside parentheses: "(1 + 2)" is one argument.
  if (!parser.Value(read)) {
    reader.Fail(parser.Error());
    return false;
  }
  reader.Skip(parser.Used());
  // A filler beside the expression, which holds the real argument.
  argument.value = 0;
  argument.expression = std::move(read);
  return true;
}

bool ParseIf(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<Expression> condition = RestAsExpression(context, reader);
  if (!condition) return false;
  // The line gives only the condition; the other two members start as null.
  what = IfStatement{std::move(*condition), nullptr, nullptr};
  return true;
}

bool ParseRepeat(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<Expression> count = RestAsExpression(context, reader);
  if (!count) return false;
  // The count is kept as an expression and not worked out here, so it may use variables.
  what = RepeatStatement{std::move(*count), nullptr};
  return true;
}

bool ParseWhile(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<Expression> condition = RestAsExpression(context, reader);
  if (!condition) return false;
  what = WhileStatement{std::move(*condition), nullptr};
  return true;
}

// The parser meets else in a block's lines; anywhere else it stands alone.
bool ParseElse(ParseContext&, LineReader& reader, StatementWhat&) {
  reader.Fail("else without if");
  return false;
}

bool ParseObject(ParseContext& context, LineReader& reader, StatementWhat& what) {
  // The name is entered in the context while the line is read, no matter whether or how often a
  // block around it would run.
  if (!context.blocks.empty()) {
    reader.Fail("object lines stand outside blocks");
    return false;
  }
  std::string_view name = reader.Word();
  if (name.empty()) {
    reader.Fail("missing object name");
    return false;
  }
  // Stricter than Word, which decides where the name ends: each byte is checked so that
  // expressions can read the same name back.
  if (!IsNameStart(name[0]) || !std::all_of(name.begin(), name.end(), IsNameByte) || IsReservedWord(name)) {
    reader.Fail("bad object name " + QuoteWord(name) +
                " (a letter or _, then letters, digits, _ and -; not and, or, not or var)");
    return false;
  }
  if (auto named = context.objectNames.find(name); named != context.objectNames.end()) {
    reader.Fail(std::string(name) + " names an object already");
    return false;
  }
  if (context.objectNames.size() == script_limits::kMaxObjectNames) {
    reader.Fail("a script names at most " + std::to_string(script_limits::kMaxObjectNames) + " objects");
    return false;
  }
  std::string_view word = reader.Word();
  const ClassDescription* owner = ClassOfWord(word);
  if (!owner) {
    std::vector<std::string> words;
    std::vector<std::string_view> choices;
    for (const ClassDescription* candidate : ScriptClasses()) words.push_back(ClassWord(*candidate));
    for (const std::string& candidate : words) choices.push_back(candidate);
    std::string near;
    // Keeps the first class word that is near enough. words has to be complete before choices
    // takes views into it, as growing the vector could move the strings.
    for (std::string_view candidate : choices)
      if (near.empty() && EditDistance(word, candidate, 2) <= std::max<size_t>(1, word.size() / 3)) near = candidate;
    reader.Fail((word.empty() ? std::string("missing class") : "unknown class " + QuoteWord(word)) +
                (near.empty() ? " (" + ClassChoices() + ")" : " (did you mean " + near + "?)"));
    return false;
  }
  uint32_t id = 0;
  // Without a written ID the object gets the lowest free one of its class.
  if (reader.AtEnd()) {
    id = NextFreeID(context, owner->idTopByte);
  } else {
    std::optional<int64_t> written = reader.Integer("ObjectID", 0, kScriptIntegerMax);
    if (!written) return false;
    id = static_cast<uint32_t>(*written);
    // The top byte of an ObjectID tells its class, so for a class with top byte 2 the ID has to
    // lie from 0x02000000 to 0x02FFFFFF. Whether the ID is in use already is not asked, so two
    // names may stand for one object.
    if ((id >> 24) != owner->idTopByte) {
      char range[64];
      std::snprintf(range, sizeof range, "0x%02X000000 to 0x%02XFFFFFF", owner->idTopByte, owner->idTopByte);
      reader.Fail("an ObjectID of a " + ClassWord(*owner) + " lies from " + range);
      return false;
    }
  }
  context.objectNames.emplace(std::string(name), id);
  // Noted for written IDs as well as chosen ones, so that the next object line without an ID steps
  // over both.
  context.usedObjectIDs.insert(id);
  what = ObjectStatement{std::string(name), id};
  return true;
}

// Gives the ID and, in written, how to show it: the name as the script has it, or the number in
// one fixed form. On failure written is left untouched.
std::optional<uint32_t> ReadObjectReference(ParseContext& context, LineReader& reader, std::string& written) {
  std::string_view rest = reader.Remaining();
  if (!rest.empty() && IsNameStart(rest[0])) {
    std::string_view word = reader.Word();
    auto found = context.objectNames.find(word);
    if (found == context.objectNames.end()) {
      reader.Fail(UnknownName(context, word));
      return std::nullopt;
    }
    written = word;
    return found->second;
  }
  std::optional<int64_t> id = reader.Integer("ObjectID or object name", 0, kScriptIntegerMax);
  if (!id) return std::nullopt;
  char text[16];
  // Whatever way the number was typed, it is shown as eight hexadecimal digits: 12 becomes
  // 0x0000000C. That is ten characters and a NUL, which fits the buffer.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(*id));
  written = text;
  return static_cast<uint32_t>(*id);
}

}  // namespace pelo::player
