// Visibility expressions of procedural inputs: tokens, a shunting-yard conversion to reverse Polish
// order, and an evaluation on a value stack. Every problem is logged and answers "visible", so a
// malformed expression never hides an input.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

namespace
{
enum TokenKind { kTokenBoolean, kTokenNumber, kTokenInput, kTokenOperator };

// The values index kPrecedence, so a new or moved operator needs its entry there at the same
// position.
enum Operator
{
    kOpOr, kOpAnd, kOpEqual, kOpNotEqual, kOpGreater, kOpGreaterEqual, kOpLess, kOpLessEqual,
    kOpAdd, kOpSubtract, kOpMultiply, kOpDivide, kOpNegate, kOpPlus, kOpNot, kOpOpen, kOpClose
};

// A higher number binds tighter: kOpMultiply (5) is applied before kOpAdd (4), and kOpOr (0) comes
// last. The two bracket entries only keep the table in step with the enum, since ConvertToRPN
// handles brackets before it compares precedences.
const int kPrecedence[] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7};

struct Token
{
    TokenKind kind = kTokenBoolean;
    int op = 0; // operator code, or the selected component of an input
    bool boolean = false;
    float number = 0.0f;
    // Borrowed from the material and read later by EvaluateRPN, so the input must stay alive and
    // in place until the evaluation is done.
    const SubstanceInput* input = nullptr;
};

const char kErrorPrefix[] = "ProceduralInput VisibleIf evaluator error: ";

void LogEvaluatorError(const std::string& words)
{
    std::string message = kErrorPrefix + words;
    // The limit covers the prefix too; a message can carry the whole unread rest of an expression
    // and so be of any length.
    if (message.size() > 1022)
        message.resize(1022);
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
}

bool IsSpace(char c)
{
    // The cast matters for bytes above 127: where char is signed they would be negative, which
    // isspace does not accept.
    return isspace((unsigned char)c) != 0;
}

// Plain ASCII, independent of the locale. A space or a dot ends a name, so input["my size"] is not
// recognized as an input reference, while the dot in input.size.y separates the name from its
// component.
bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

size_t SkipSpaces(const char* text, size_t at)
{
    while (text[at] != 0 && IsSpace(text[at]))
        ++at;
    return at;
}

// One token from `text` at `at`: true with the token and the characters consumed; false with
// `error` telling a failure from the end of the expression.
bool ReadToken(const ProceduralMaterial& material, const char* text, size_t at, Token& token, size_t& consumed, bool& error)
{
    error = false;
    // Only the position after the blanks is examined, but consumed is counted from `at`, because
    // the caller adds it to `at`. For "  >= 2" read from 0, start is 2 and consumed is 4.
    const size_t start = SkipSpaces(text, at);
    const char c = text[start];
    // Signs are operators, never part of a number.
    if (c == '+' || c == '-')
    {
        // Testing signs before sscanf keeps "5-2" as three tokens; %f would otherwise take "-2" as
        // a number and leave two operands with no operator. ConvertToRPN decides later whether the
        // sign is a prefix.
        token.kind = kTokenOperator;
        token.op = c == '+' ? kOpAdd : kOpSubtract;
        consumed = start + 1 - at;
        return true;
    }
    {
        float value = 0.0f;
        int length = 0;
        // %f skips leading blanks itself, so length is already counted from `at`. %n does not add
        // to the return value, hence the test for 1. The word "input" begins like "inf", but the
        // conversion fails at the p and the text falls through to the tests below.
        if (c != 0 && sscanf(text + at, "%f%n", &value, &length) == 1 && length > 0)
        {
            token.kind = kTokenNumber;
            token.number = value;
            consumed = (size_t)length;
            return true;
        }
    }
    // Tried before the single characters, or ">=" would be split into ">" and a stray "=". Looking
    // one character ahead stays inside the string: the first one matched, so the next is at worst
    // the terminating zero.
    static const struct { const char* text; int op; } kTwo[] = {
        {"||", kOpOr}, {"&&", kOpAnd}, {"==", kOpEqual}, {"!=", kOpNotEqual}, {">=", kOpGreaterEqual}, {"<=", kOpLessEqual}};
    for (const auto& two : kTwo)
        if (c == two.text[0] && text[start + 1] == two.text[1])
        {
            token.kind = kTokenOperator;
            token.op = two.op;
            consumed = start + 2 - at;
            return true;
        }
    // Square brackets get the same codes as round ones and therefore group in the same way. Those
    // in input["name"] never get here, as they are consumed with the input token.
    static const struct { char c; int op; } kOne[] = {{'>', kOpGreater}, {'<', kOpLess},  {'*', kOpMultiply},
                                                       {'/', kOpDivide},  {'(', kOpOpen},  {')', kOpClose},
                                                       {'!', kOpNot},     {'[', kOpOpen},  {']', kOpClose}};
    for (const auto& one : kOne)
        if (c == one.c)
        {
            token.kind = kTokenOperator;
            token.op = one.op;
            consumed = start + 1 - at;
            return true;
        }
    // An input: input["name"] or input.name.
    if (strncmp(text + start, "input", 5) == 0)
    {
        size_t p = start + 5;
        std::string name;
        bool matched = false;
        if (text[p] == '[' && text[p + 1] == '"')
        {
            // A name takes at most 127 characters. In this form the closing quote and bracket must
            // follow at once, so a longer or empty name leaves matched false.
            size_t q = p + 2;
            while (IsNameCharacter(text[q]) && q - (p + 2) < 127)
                ++q;
            if (q > p + 2 && text[q] == '"' && text[q + 1] == ']')
            {
                name.assign(text + p + 2, q - (p + 2));
                p = q + 2;
                matched = true;
            }
        }
        else if (text[p] == '.')
        {
            size_t q = p + 1;
            while (IsNameCharacter(text[q]) && q - (p + 1) < 127)
                ++q;
            if (q > p + 1)
            {
                name.assign(text + p + 1, q - (p + 1));
                p = q;
                matched = true;
            }
        }
        if (matched)
        {
            const SubstanceInput* input = material.FindSubstanceInput(name.c_str());
            if (input == nullptr)
            {
                // A reference to an input that does not exist reads as true.
                token.kind = kTokenBoolean;
                token.boolean = true;
                consumed = p - at;
                return true;
            }
            token.kind = kTokenInput;
            token.input = input;
            // Components count from 1, and without a selector the first is used. In "input.size.y"
            // the name scan stops at the second dot, and the selector then sets op to 2, which
            // EvaluateRPN reads as scalar[1].
            token.op = 1;
            if (text[p] == '.' && (text[p + 1] == 'x' || text[p + 1] == 'y' || text[p + 1] == 'z' || text[p + 1] == 'w'))
            {
                const char letter = text[p + 1];
                const int component = letter == 'x' ? 1 : letter == 'y' ? 2 : letter == 'z' ? 3 : 4;
                // This check keeps a selector within the scalars the input's type really has. A
                // type without scalars counts as -1, so it refuses each of the four letters.
                if (component > SubstanceInputScalarCount(input->internalType))
                {
                    LogEvaluatorError(Format("component %c does not exist for input %s.", letter, name.c_str()));
                    error = true;
                    return false;
                }
                token.op = component;
                p += 2;
            }
            consumed = p - at;
            return true;
        }
    }
    if (strncmp(text + start, "true", 4) == 0)
    {
        token.kind = kTokenBoolean;
        token.boolean = true;
        consumed = start + 4 - at;
        return true;
    }
    if (strncmp(text + start, "false", 5) == 0)
    {
        token.kind = kTokenBoolean;
        token.boolean = false;
        consumed = start + 5 - at;
        return true;
    }
    // The normal end: error is still false, which tells ConvertToRPN to finish rather than give
    // up.
    if (text[start] == 0)
        return false;
    LogEvaluatorError(std::string("unrecognized token at the end of the visibleIf expression: ") + (text + at));
    error = true;
    return false;
}

// Operands go straight to the output while operators wait on a stack until a weaker one, a closing
// bracket or the end releases them. "2 + 3 * 4 > 10" becomes 2 3 4 * + 10 >. The output must come
// in empty; on failure it is cleared and false is returned.
bool ConvertToRPN(const ProceduralMaterial& material, const char* text, std::deque<Token>& output)
{
    std::deque<Token> operators;
    Token previous;
    // Starting as if after an open bracket makes a sign at the very beginning a prefix.
    previous.kind = kTokenOperator;
    previous.op = kOpOpen;
    size_t at = 0;
    for (;;)
    {
        Token token;
        size_t consumed = 0;
        bool error = false;
        if (!ReadToken(material, text, at, token, consumed, error))
        {
            if (error)
            {
                output.clear();
                return false;
            }
            // An open bracket that was never closed is moved to the output as well; EvaluateRPN
            // reports it there.
            while (!operators.empty())
            {
                output.push_back(operators.back());
                operators.pop_back();
            }
            return true;
        }
        // A sign is a prefix when it follows an operator or an open bracket, and binary after an
        // operand or a closing bracket. In "2 - -3" the first sign subtracts and the second
        // negates, giving 2 3 negate subtract, which is 5.
        if (token.kind == kTokenOperator && (token.op == kOpAdd || token.op == kOpSubtract) &&
            previous.kind == kTokenOperator && previous.op != kOpClose)
            token.op = token.op == kOpAdd ? kOpPlus : kOpNegate;
        if (token.kind != kTokenOperator)
            output.push_back(token);
        else if (token.op == kOpOpen)
            operators.push_back(token);
        else if (token.op == kOpClose)
        {
            bool opened = false;
            while (!operators.empty())
            {
                const Token top = operators.back();
                operators.pop_back();
                // Both brackets are dropped here; their effect remains only in the order of the
                // output.
                if (top.op == kOpOpen)
                {
                    opened = true;
                    break;
                }
                output.push_back(top);
            }
            if (!opened)
            {
                LogEvaluatorError("mismatched parentheses.");
                output.clear();
                return false;
            }
        }
        else
        {
            // Popping on equal precedence makes binary operators group from the left: "8 - 3 - 2"
            // gives 8 3 - 2 -, which is 3, not 7. The separate test for the open bracket is
            // essential, because its table entry is the highest and would otherwise be popped.
            while (!operators.empty() && operators.back().op != kOpOpen &&
                   kPrecedence[operators.back().op] >= kPrecedence[token.op])
            {
                output.push_back(operators.back());
                operators.pop_back();
            }
            operators.push_back(token);
        }
        previous = token;
        at += consumed;
    }
}

// Comparisons and arithmetic go through this, so a boolean counts as 1 or 0. "5 == true" is
// therefore false, although 5 alone reads as true in ToBoolean.
float ToNumber(const Token& t)
{
    return t.kind == kTokenBoolean ? (t.boolean ? 1.0f : 0.0f) : t.number;
}

bool ToBoolean(const Token& t)
{
    return t.kind == kTokenBoolean ? t.boolean : t.number != 0.0f;
}

Token MakeBoolean(bool value)
{
    Token t;
    t.kind = kTokenBoolean;
    t.boolean = value;
    return t;
}

Token MakeNumber(float value)
{
    Token t;
    t.kind = kTokenNumber;
    t.number = value;
    return t;
}

// Consumes the queue: operands are pushed, and each operator replaces its operands with one
// result. For 2 3 4 * + 10 > the stack goes from 2 3 4 to 2 12, then 14, then 14 10, and ends as
// true. Errors return true, the same answer as "visible".
bool EvaluateRPN(std::deque<Token>& queue)
{
    std::deque<Token> values;
    while (!queue.empty())
    {
        const Token token = queue.front();
        queue.pop_front();
        if (token.kind == kTokenNumber || token.kind == kTokenBoolean)
        {
            values.push_back(token);
            continue;
        }
        if (token.kind == kTokenInput)
        {
            // A boolean input reads its first scalar whatever component was selected. For other
            // types op is 1 to 4, matching the four scalars.
            if (token.input->type == kSubstanceInputTypeBoolean)
                values.push_back(MakeBoolean(token.input->value.scalar[0] != 0.0f));
            else
                values.push_back(MakeNumber(token.input->value.scalar[token.op - 1]));
            continue;
        }
        // Reached by an unclosed bracket: "(1" arrives as 1 followed by the open bracket.
        if (token.op == kOpOpen || token.op == kOpClose)
        {
            LogEvaluatorError("unrecognized operand during RPN evaluation.");
            return true;
        }
        const bool unary = token.op == kOpNegate || token.op == kOpPlus || token.op == kOpNot;
        // Must come before the pops below, since back and pop_back on an empty deque are
        // undefined.
        if (values.size() < (unary ? 1u : 2u))
        {
            LogEvaluatorError("not enough operands during RPN evaluation.");
            return true;
        }
        if (unary)
        {
            const Token operand = values.back();
            values.pop_back();
            values.push_back(token.op == kOpNot ? MakeBoolean(!ToBoolean(operand))
                                                : MakeNumber(token.op == kOpNegate ? -ToNumber(operand) : ToNumber(operand)));
            continue;
        }
        // The right operand was pushed last and comes off first. Swapping the two would turn 8 - 3
        // into 3 - 8 and reverse division and the ordered comparisons.
        const Token right = values.back();
        values.pop_back();
        const Token left = values.back();
        values.pop_back();
        // Both sides are already computed, so || and && skip no work. Comparisons yield booleans
        // that can be compared again: "3 > 2 > 1" becomes true > 1, that is 1 > 1, which is false.
        switch (token.op)
        {
        case kOpOr: values.push_back(MakeBoolean(ToBoolean(left) || ToBoolean(right))); break;
        case kOpAnd: values.push_back(MakeBoolean(ToBoolean(left) && ToBoolean(right))); break;
        case kOpEqual: values.push_back(MakeBoolean(ToNumber(left) == ToNumber(right))); break;
        case kOpNotEqual: values.push_back(MakeBoolean(ToNumber(left) != ToNumber(right))); break;
        case kOpGreater: values.push_back(MakeBoolean(ToNumber(left) > ToNumber(right))); break;
        case kOpGreaterEqual: values.push_back(MakeBoolean(ToNumber(left) >= ToNumber(right))); break;
        case kOpLess: values.push_back(MakeBoolean(ToNumber(left) < ToNumber(right))); break;
        case kOpLessEqual: values.push_back(MakeBoolean(ToNumber(left) <= ToNumber(right))); break;
        case kOpAdd: values.push_back(MakeNumber(ToNumber(left) + ToNumber(right))); break;
        case kOpSubtract: values.push_back(MakeNumber(ToNumber(left) - ToNumber(right))); break;
        case kOpMultiply: values.push_back(MakeNumber(ToNumber(left) * ToNumber(right))); break;
        // Only division is left here, as prefix operators and brackets were dealt with above. A
        // new binary operator without its own case would be evaluated as a division.
        default: values.push_back(MakeNumber(ToNumber(left) / ToNumber(right))); break;
        }
    }
    // Operands with no operator between them end up here: "1 2" converts without complaint and
    // leaves two values.
    if (values.size() > 1)
    {
        LogEvaluatorError("too many operands left in the stack at the end of RPN evaluation.");
        return true;
    }
    return values.empty() ? true : ToBoolean(values.back());
}
} // namespace

// The answer is worked out afresh on each call from the values currently stored in the material.
// False comes only from an expression evaluated to its end: with "input.size.y > 2" and a second
// scalar of 1.5, the input is hidden.
bool IsProceduralInputVisible(const ProceduralMaterial* material, const OstraStr& name)
{
    if (material == nullptr)
        return true;
    const SubstanceInput* input = material->FindSubstanceInput(name.c_str());
    if (input == nullptr)
    {
        DebugStringToFile(Format("ProceduralMaterial %s does not have an input named or labeled '%s'.",
                                 material->GetName(), name.c_str()),
                          0, __FILE__, __LINE__, kLogModeWarning, material->GetInstanceID());
        return true;
    }
    if (input->visibleIf.empty())
        return true;
    // The expression as a C string: an embedded zero byte ends it.
    const std::string expression(input->visibleIf.c_str());
    std::deque<Token> output;
    if (!ConvertToRPN(*material, expression.c_str(), output))
        return true;
    // An expression of blanks alone, or just "()", converts successfully but leaves nothing to
    // evaluate.
    if (output.empty())
        return true;
    return EvaluateRPN(output);
}
