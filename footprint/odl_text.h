#pragma once

// ECS inventory metadata is written in ODL, the Object Description Language: statements
// "NAME = value", nested in GROUP = NAME ... END_GROUP and OBJECT = NAME ... END_OBJECT, ended by
// END. A value is a number, a word, a quoted string or a list in parentheses or braces, which may
// nest and run over several lines.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hdf4/read_result.h"

namespace tervanta {

struct OdlNode {
    std::string name;  // of the group or object; empty for the whole text
    // Each statement's keyword and its value's items: a single value is one item, a list's
    // values are its items in order, strings without their quotes.
    std::vector<std::pair<std::string, std::vector<std::string>>> statements;
    std::vector<OdlNode> children;  // groups and objects, in order

    // The first group or object of that name directly inside, or nullptr.
    const OdlNode* Child(std::string_view childName) const;
    // Every group or object of that name directly inside.
    std::vector<const OdlNode*> Children(std::string_view childName) const;
    // The first group or object of that name anywhere inside, depth first, or nullptr.
    const OdlNode* Find(std::string_view nodeName) const;
    // The items of the first statement of that keyword, or nullptr.
    const std::vector<std::string>* Value(std::string_view keyword) const;
};

ReadResult<OdlNode> ParseOdl(std::string_view text);

}  // namespace tervanta
