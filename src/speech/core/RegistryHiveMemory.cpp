/*
 * Keeps the hive as a tree of nodes, each owning its child keys and its values, and hands out key
 * objects that refer straight to a node. Every path goes through split() and is then walked from
 * the root, by find() when nothing may be added and by create() when missing keys are to be made.
 * Keys share the hive's nodes, so a write through one key is seen at once by the others, and a key
 * must not be used after its hive is destroyed.
 */
#include "speech/core/RegistryHiveMemory.h"

#include <algorithm>

namespace voxmira {

// Children are held by pointer so that a node keeps its address when its parent's list grows; open
// keys hold references to nodes and depend on this. Values are stored directly, so a pointer to
// one lasts only until the next value is added.
struct RegistryHiveMemory::Node {
    std::string name;
    bool writeDenied = false;
    std::vector<std::unique_ptr<Node>> children;  // in creation order
    std::vector<Value> values;                    // in creation order
};

namespace {

using Node = RegistryHiveMemory::Node;
using Value = RegistryHiveMemory::Value;
using ValueType = RegistryHiveMemory::ValueType;

bool sameName(std::string_view a, std::string_view b)
{
    // The four-iterator form of equal also compares the lengths, so "Voice" does not match
    // "Voices". Only A to Z are folded; other bytes must be identical.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return fold(x) == fold(y);
    });
}

// The path's key names; nullopt for an empty name inside it ("a\\\\b").
std::optional<std::vector<std::string_view>> split(std::string_view path)
{
    // One leading backslash is optional: "\A\B" and "A\B" give the same two names, while "" and a
    // single backslash give an empty list, which means the root.
    if (path.starts_with('\\'))
        path.remove_prefix(1);
    std::vector<std::string_view> parts;
    if (path.empty())
        return parts;
    for (;;) {
        const std::size_t sep = path.find('\\');
        const std::string_view part = path.substr(0, sep);
        // Also reached by a trailing separator: after "A" is taken from "A\", an empty rest
        // remains and the path is refused.
        if (part.empty())
            return std::nullopt;
        parts.push_back(part);
        if (sep == std::string_view::npos)
            return parts;
        path.remove_prefix(sep + 1);
    }
}

Node* child(const Node& n, std::string_view name)
{
    for (const auto& c : n.children)
        if (sameName(c->name, name))
            return c.get();
    return nullptr;
}

Value* findValue(Node& n, std::string_view name)
{
    for (Value& v : n.values)
        if (sameName(v.name, name))
            return &v;
    return nullptr;
}

class MemoryKey : public RegistryKey {
public:
    MemoryKey(Node& node, bool writable) : m_node(node), m_writable(writable) {}

    std::vector<std::string> subkeyNames() const override
    {
        std::vector<std::string> names;
        for (const auto& c : m_node.children)
            names.push_back(c->name);
        return names;
    }
    std::vector<std::string> valueNames() const override
    {
        std::vector<std::string> names;
        for (const Value& v : m_node.values)
            names.push_back(v.name);
        return names;
    }
    std::optional<std::string> readText(std::string_view name) const override
    {
        const Value* v = findValue(m_node, name);
        if (!v)
            return std::nullopt;
        // Tested before the type, so a value of any type without data reads as the empty text.
        if (v->data.empty())
            return std::string();
        if (v->type != ValueType::String && v->type != ValueType::ExpandString)
            return std::nullopt;
        // Without a null character find() gives npos, and substr() then returns all the data.
        return v->data.substr(0, v->data.find('\0'));
    }
    bool writeString(std::string_view name, std::string_view value) override
    {
        // The node's mark is looked up on each write, so a denial set after the key was opened
        // still takes effect.
        if (!m_writable || m_node.writeDenied)
            return false;
        Value* v = findValue(m_node, name);
        if (!v) {
            m_node.values.push_back({std::string(name), ValueType::String, {}});
            v = &m_node.values.back();
        }
        // An existing value of another type becomes a plain string; its name keeps the spelling it
        // was created with.
        v->type = ValueType::String;
        v->data = std::string(value);
        return true;
    }

private:
    Node& m_node;
    bool m_writable;
};

const char* typeName(ValueType t)
{
    switch (t) {
    case ValueType::None: return "NONE";
    case ValueType::String: return "SZ";
    case ValueType::ExpandString: return "EXPAND_SZ";
    case ValueType::MultiString: return "MULTI_SZ";
    case ValueType::DWord: return "DWORD";
    case ValueType::Binary: return "BINARY";
    }
    return "?";
}

void dumpNode(const Node& n, const std::string& path, std::string& out)
{
    out += path.empty() ? "\\" : path;
    out += '\n';
    std::vector<const Value*> values;
    for (const Value& v : n.values)
        values.push_back(&v);
    // Sorting pointers leaves the hive's creation order untouched. Names compare by byte here, so
    // upper case comes before lower case.
    std::sort(values.begin(), values.end(), [](const Value* a, const Value* b) { return a->name < b->name; });
    for (const Value* v : values) {
        out += "  \"" + v->name + "\" " + typeName(v->type) + " \"";
        for (char c : v->data)
            out += c == '\0' ? std::string("\\0") : std::string(1, c);
        out += "\"\n";
    }
    std::vector<const Node*> children;
    for (const auto& c : n.children)
        children.push_back(c.get());
    std::sort(children.begin(), children.end(), [](const Node* a, const Node* b) { return a->name < b->name; });
    for (const Node* c : children)
        dumpNode(*c, path + "\\" + c->name, out);
}

} // namespace

// The constructor and destructor are defined here because the pointer to the root needs the
// complete Node type, which the header only declares.
RegistryHiveMemory::RegistryHiveMemory() : m_root(std::make_unique<Node>()) {}
RegistryHiveMemory::~RegistryHiveMemory() = default;

RegistryHiveMemory::Node* RegistryHiveMemory::find(std::string_view path) const
{
    const auto parts = split(path);
    if (!parts)
        return nullptr;
    Node* n = m_root.get();
    for (std::string_view p : *parts)
        if (!(n = child(*n, p)))
            return nullptr;
    return n;
}

// Does not look at writeDenied; openOrCreate() makes that check before calling it, and the set-up
// methods can therefore fill a key that is denied.
RegistryHiveMemory::Node* RegistryHiveMemory::create(std::string_view path)
{
    const auto parts = split(path);
    if (!parts)
        return nullptr;
    Node* n = m_root.get();
    for (std::string_view p : *parts) {
        Node* c = child(*n, p);
        if (!c) {
            n->children.push_back(std::make_unique<Node>());
            c = n->children.back().get();
            c->name = std::string(p);
        }
        n = c;
    }
    return n;
}

std::unique_ptr<RegistryKey> RegistryHiveMemory::openForReading(std::string_view path)
{
    Node* n = find(path);
    return n ? std::make_unique<MemoryKey>(*n, false) : nullptr;
}

std::unique_ptr<RegistryKey> RegistryHiveMemory::openOrCreate(std::string_view path)
{
    // Refused anywhere on the path: nothing is created.
    const auto parts = split(path);
    if (!parts)
        return nullptr;
    const Node* n = m_root.get();
    for (std::string_view p : *parts) {
        if (n->writeDenied)
            return nullptr;
        // At the first missing name the walk ends with n null; its nearest existing ancestor has
        // passed the check above by then.
        if (!(n = child(*n, p)))
            break;
    }
    // The loop checks a node only before going below it, so the last one is checked here. With
    // "A\B" denied, "A\B\C" is refused in the loop and "A\B" here, while "A\X" is allowed.
    if (n && n->writeDenied)
        return nullptr;
    // create() cannot return null here, since the same path has already been split successfully.
    return std::make_unique<MemoryKey>(*create(path), true);
}

void RegistryHiveMemory::setValue(std::string_view path, std::string_view name, ValueType type, std::string_view data)
{
    Node* n = create(path);
    if (!n)
        return;
    Value* v = findValue(*n, name);
    if (!v) {
        n->values.push_back({std::string(name), type, {}});
        v = &n->values.back();
    }
    v->type = type;
    v->data = std::string(data);
}

void RegistryHiveMemory::createKey(std::string_view path)
{
    create(path);
}

bool RegistryHiveMemory::keyExists(std::string_view path) const
{
    return find(path) != nullptr;
}

std::optional<RegistryHiveMemory::Value> RegistryHiveMemory::value(std::string_view path, std::string_view name) const
{
    Node* n = find(path);
    if (!n)
        return std::nullopt;
    if (const Value* v = findValue(*n, name))
        return *v;
    return std::nullopt;
}

void RegistryHiveMemory::denyWrite(std::string_view path)
{
    if (Node* n = create(path))
        n->writeDenied = true;
}

std::string RegistryHiveMemory::dump() const
{
    std::string out;
    dumpNode(*m_root, "", out);
    return out;
}

} // namespace voxmira
