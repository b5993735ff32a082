/*
 * Computes the value of an expression with a stack of floats and strings. Evaluate pushes numbers,
 * strings and variables, and hands the top two values to Apply for each binary operator. Values
 * convert as an operator needs them, through AsNumber or IsTrue, and truth results are the floats
 * 1 and 0. ToLiteral turns a finished value into an action parameter.
 */
#include "player/run/expressions.h"

#include <cmath>
#include <utility>
#include <vector>

#include "player/run/wired_action.h"

namespace pelo::player {

namespace {

using Op = ExpressionOp;

float Truth(bool value) { return value ? 1.0f : 0.0f; }

// Two strings compare byte by byte; anything else as numbers.
int Compare(const ScriptValue& a, const ScriptValue& b) {
  const auto* left = std::get_if<std::string>(&a);
  const auto* right = std::get_if<std::string>(&b);
  // Strings are not read as numbers when both sides are strings, so "10" comes before "9".
  if (left && right) {
    int order = left->compare(*right);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  float x = AsNumber(a), y = AsNumber(b);
  if (x < y) return -1;
  if (x > y) return 1;
  return x == y ? 0 : 2;  // 2: unordered (a NaN)
}

ScriptValue Apply(Op op, ScriptValue a, ScriptValue b) {
  switch (op) {
    case Op::kAdd: {
      // Only two strings are joined; if either side is a number, both are added as numbers.
      auto* left = std::get_if<std::string>(&a);
      auto* right = std::get_if<std::string>(&b);
      if (left && right) return *left + *right;
      return AsNumber(a) + AsNumber(b);
    }
    case Op::kSubtract: return AsNumber(a) - AsNumber(b);
    case Op::kMultiply: return AsNumber(a) * AsNumber(b);
    case Op::kDivide: return AsNumber(a) / AsNumber(b);
    // The result takes the sign of the left value: -7 and 3 give -1.
    case Op::kRemainder: return std::fmod(AsNumber(a), AsNumber(b));
    case Op::kEqual: return Truth(Compare(a, b) == 0);
    // The unordered result 2 counts as not equal, so a NaN differs even from itself.
    case Op::kNotEqual: return Truth(Compare(a, b) != 0);
    case Op::kLess: return Truth(Compare(a, b) == -1);
    case Op::kLessOrEqual: {
      int order = Compare(a, b);
      return Truth(order == -1 || order == 0);
    }
    case Op::kGreater: return Truth(Compare(a, b) == 1);
    // The accepted results are named one by one because order >= 0 would also let the unordered 2
    // through.
    case Op::kGreaterOrEqual: {
      int order = Compare(a, b);
      return Truth(order == 1 || order == 0);
    }
    // Both sides were computed before this point, so the right one is evaluated even when the left
    // one decides.
    case Op::kAnd: return Truth(IsTrue(a) && IsTrue(b));
    case Op::kOr: return Truth(IsTrue(a) || IsTrue(b));
    default: return 0.0f;
  }
}

}  // namespace

float AsNumber(const ScriptValue& value) {
  if (const float* number = std::get_if<float>(&value)) return *number;
  return ParameterAsFloat(Literal(std::get<std::string>(value)));
}

bool IsTrue(const ScriptValue& value) {
  if (const float* number = std::get_if<float>(&value)) return *number != 0;
  // Any non-empty string is true, "0" included.
  return !std::get<std::string>(value).empty();
}

Literal ToLiteral(ScriptValue value) {
  if (const float* number = std::get_if<float>(&value)) return *number;
  return std::move(std::get<std::string>(value));
}

// The steps are in postfix order, as the parser checked: every operator finds its
// values on the stack.
ScriptValue Evaluate(const Expression& expression, const VariableReader& read) {
  std::vector<ScriptValue> stack;
  // No step pushes more than one value, so the stack never outgrows this.
  stack.reserve(expression.steps.size());
  for (const ExpressionStep& step : expression.steps) {
    switch (step.op) {
      case Op::kNumber: stack.emplace_back(step.number); break;
      case Op::kString: stack.emplace_back(step.text); break;
      case Op::kVariable: {
        std::optional<VariableValue> value = read(step.track, step.variable);
        // An unset variable counts as the number 0.
        if (!value) {
          stack.emplace_back(0.0f);
        } else if (const float* number = std::get_if<float>(&*value)) {
          stack.emplace_back(*number);
        } else {
          stack.emplace_back(std::get<std::string>(*value));
        }
        break;
      }
      case Op::kNegate:
        if (!stack.empty()) stack.back() = -AsNumber(stack.back());
        break;
      case Op::kNot:
        if (!stack.empty()) stack.back() = Truth(!IsTrue(stack.back()));
        break;
      default: {
        if (stack.size() < 2) return 0.0f;
        // The right value was pushed last and comes off first. For 7 2 - the stack goes from 7, 2
        // to 7, and the result 5 then replaces the 7.
        ScriptValue right = std::move(stack.back());
        stack.pop_back();
        stack.back() = Apply(step.op, std::move(stack.back()), std::move(right));
        break;
      }
    }
  }
  // An expression without steps has the value 0.
  return stack.empty() ? ScriptValue(0.0f) : std::move(stack.back());
}

}  // namespace pelo::player
