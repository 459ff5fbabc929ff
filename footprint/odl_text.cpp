/*
 * Turns metadata text into a tree of OdlNode and answers lookups in it. ParseOdl runs a Parser,
 * which pulls tokens one at a time from Tokens, looks at most one ahead, and keeps a stack of open
 * groups whose top receives the next statement or child. Tokens are views into the caller's text,
 * but names and values are copied into the tree, so the tree does not depend on the text
 * afterwards. A string, comment or unit left open makes the tokenizer record a problem and jump to
 * the end, and the parser reports that problem in place of its own complaint.
 */
#include "footprint/odl_text.h"

namespace tervanta {
namespace {

// ECS metadata nests some eight levels; text nested deeper is no metadata.
constexpr std::size_t kMaxDepth = 64;

enum class TokenKind { End, Word, String, Equals, Open, Close, Comma, Units };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
};

// position_ moves through Advance, which keeps line_ in step. Fail alone jumps without it, so
// line_ stays where the unclosed piece begins, and later calls of Next give End.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    // The next token; a string, comment or unit that is never closed ends the text with a reason.
    Token Next() {
        SkipSpaceAndComments();
        // An unclosed comment also comes out here as End; only problem() tells it from a text that
        // simply ran out.
        if (position_ >= text_.size()) return {};
        const char c = text_[position_];
        switch (c) {
            case '=':
                return Single(TokenKind::Equals);
            case '(':
            case '{':
                return Single(TokenKind::Open);
            case ')':
            case '}':
                return Single(TokenKind::Close);
            case ',':
                return Single(TokenKind::Comma);
            case '"':
            case '\'':
                return Enclosed(TokenKind::String, c, "a quoted string");
            case '<':
                return Enclosed(TokenKind::Units, '>', "a unit in angle brackets");
            default:
                return WordToken();
        }
    }

    const std::string& problem() const { return problem_; }
    std::size_t line() const { return line_; }

private:
    // NUL counts as space, so trailing NULs in an attribute's text do not become a last word.
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }
    static bool EndsWord(char c) {
        return IsSpace(c) || std::string_view("=(){},\"'<>").find(c) != std::string_view::npos;
    }

    // Newlines are counted in everything passed over: a string that spans three lines leaves line_
    // two higher.
    void Advance(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (text_[position_ + i] == '\n') ++line_;
        }
        position_ += count;
    }

    void SkipSpaceAndComments() {
        while (position_ < text_.size()) {
            if (IsSpace(text_[position_])) {
                Advance(1);
            } else if (text_.substr(position_, 2) == "/*") {
                const std::size_t end = text_.find("*/", position_ + 2);
                if (end == std::string_view::npos) return Fail("a comment");
                Advance(end + 2 - position_);
            } else {
                return;
            }
        }
    }

    void Fail(const char* what) {
        problem_ = std::string(what) + " that begins on line " + std::to_string(line_) + " is never closed";
        position_ = text_.size();
    }

    Token Single(TokenKind kind) {
        const Token token{kind, text_.substr(position_, 1)};
        Advance(1);
        return token;
    }

    Token Enclosed(TokenKind kind, char closing, const char* what) {
        // There are no escapes: the first closing character ends the text, which may hold line
        // breaks and the other kind of quote. An empty pair of quotes gives a String token with no
        // characters, not End.
        const std::size_t end = text_.find(closing, position_ + 1);
        if (end == std::string_view::npos) {
            Fail(what);
            return {};
        }
        const Token token{kind, text_.substr(position_ + 1, end - position_ - 1)};
        Advance(end + 1 - position_);
        return token;
    }

    // At least one character, so that a stray '>' is read as a word of its own.
    Token WordToken() {
        std::size_t end = position_ + 1;
        while (end < text_.size() && !EndsWord(text_[end])) ++end;
        const Token token{TokenKind::Word, text_.substr(position_, end - position_)};
        Advance(end - position_);
        return token;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t line_ = 1;
    std::string problem_;
};

class Parser {
public:
    explicit Parser(std::string_view text) : tokens_(text) {}

    ReadResult<OdlNode> Parse() {
        // The root stays at the bottom. The pointers remain good because a node's children grow
        // only while that node is on top, when none of its children is open.
        std::vector<OdlNode*> open{&root_};
        for (Token token = Next(); token.kind != TokenKind::End; token = Next()) {
            if (token.kind != TokenKind::Word)
                return Failure("a statement begins with \"" + std::string(token.text) + '"');
            const std::string_view keyword = token.text;
            // What follows END is not read. A text that runs out without END is accepted too,
            // provided its groups are closed.
            if (keyword == "END") break;
            if (keyword == "END_GROUP" || keyword == "END_OBJECT") {
                if (open.size() == 1) return Failure(std::string(keyword) + " closes nothing");
                open.pop_back();
                // "= NAME" after it is optional.
                if (Peek().kind == TokenKind::Equals) {
                    Next();
                    Next();
                }
                continue;
            }
            if (Next().kind != TokenKind::Equals) return Failure(std::string(keyword) + " is not followed by \"=\"");
            if (keyword == "GROUP" || keyword == "OBJECT") {
                const Token name = Next();
                if (name.kind != TokenKind::Word) return Failure(std::string(keyword) + " has no name");
                // The stack counts the root as well: with 64 groups open its size is 65 and the
                // next one is refused, so 64 levels are accepted.
                if (open.size() > kMaxDepth) return Failure("groups nest deeper than " + std::to_string(kMaxDepth));
                OdlNode& child = open.back()->children.emplace_back();
                child.name = name.text;
                open.push_back(&child);
                continue;
            }
            std::vector<std::string> items;
            if (!ReadValue(items)) return Failure("the value of " + std::string(keyword) + " is incomplete");
            open.back()->statements.emplace_back(std::string(keyword), std::move(items));
        }
        // A tokenizer that gave up also ends the loop, with End. Failure then takes its recorded
        // problem, so no text is passed.
        if (!tokens_.problem().empty()) return Failure({});
        if (open.size() > 1) return Failure("the group or object " + open.back()->name + " is never closed");
        // The tree is moved out, so a Parser serves for one call of Parse.
        return std::move(root_);
    }

private:
    Token Next() {
        if (peeked_) {
            peeked_ = false;
            return next_;
        }
        return tokens_.Next();
    }

    const Token& Peek() {
        if (!peeked_) {
            next_ = tokens_.Next();
            peeked_ = true;
        }
        return next_;
    }

    // A single value or a list, nested lists flattened, then any unit.
    bool ReadValue(std::vector<std::string>& items) {
        // Counts the open brackets; a plain value leaves the loop after one token. For ("a", (1,
        // 2)) the depth goes 1, 2, 1, 0 and the items are a, 1 and 2. An empty list gives no
        // items.
        std::size_t depth = 0;
        do {
            const Token token = Next();
            switch (token.kind) {
                case TokenKind::Word:
                case TokenKind::String:
                    items.emplace_back(token.text);
                    break;
                case TokenKind::Open:
                    ++depth;
                    break;
                case TokenKind::Close:
                    if (depth == 0) return false;
                    --depth;
                    break;
                case TokenKind::Comma:
                case TokenKind::Units:
                    if (depth == 0) return false;
                    break;
                case TokenKind::End:
                case TokenKind::Equals:
                    return false;
            }
        } while (depth > 0);
        while (Peek().kind == TokenKind::Units) Next();
        return true;
    }

    // A string or comment never closed is what makes the statement around it incomplete.
    ReadResult<OdlNode> Failure(const std::string& what) const {
        const std::string& cause = tokens_.problem().empty() ? what : tokens_.problem();
        return ReadResult<OdlNode>::Failure("the metadata cannot be read: " + cause + " (line " +
                                            std::to_string(tokens_.line()) + ')');
    }

    Tokens tokens_;
    Token next_;
    bool peeked_ = false;
    OdlNode root_;
};

// Compares a child before going into it, and searches its whole subtree before the next sibling.
// The node asked has depth 0, so a parsed tree is searched to its deepest level.
const OdlNode* FindIn(const OdlNode& node, std::string_view name, std::size_t depth) {
    if (depth > kMaxDepth) return nullptr;
    for (const OdlNode& child : node.children) {
        if (child.name == name) return &child;
        if (const OdlNode* found = FindIn(child, name, depth + 1)) return found;
    }
    return nullptr;
}

}  // namespace

const OdlNode* OdlNode::Child(std::string_view childName) const {
    for (const OdlNode& child : children) {
        if (child.name == childName) return &child;
    }
    return nullptr;
}

std::vector<const OdlNode*> OdlNode::Children(std::string_view childName) const {
    std::vector<const OdlNode*> found;
    for (const OdlNode& child : children) {
        if (child.name == childName) found.push_back(&child);
    }
    return found;
}

const OdlNode* OdlNode::Find(std::string_view nodeName) const { return FindIn(*this, nodeName, 0); }

// An empty list gives a pointer to an empty vector, so nullptr means that the keyword itself is
// absent.
const std::vector<std::string>* OdlNode::Value(std::string_view keyword) const {
    for (const auto& [statement, items] : statements) {
        if (statement == keyword) return &items;
    }
    return nullptr;
}

ReadResult<OdlNode> ParseOdl(std::string_view text) { return Parser(text).Parse(); }

}  // namespace tervanta
