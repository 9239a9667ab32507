#include "util/secret_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/text.h"

namespace sorvelle {

namespace {

struct JsonStyle {
    bool ascii;         // non-ASCII characters as \\u escapes
    bool escape_slash;  // "/" as "\\/"
    const char* digits;
};

void append_unicode_escape(std::string& out, std::uint32_t unit, const char* digits) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(digits[(unit >> shift) & 0x0f]);
    }
}

// The text as a JSON writer of the given style puts it between quotes.
std::string json_escape(std::string_view text, JsonStyle style) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c == '/' && style.escape_slash) {
            out += "\\/";
        } else if (c < 0x20) {
            append_unicode_escape(out, c, style.digits);
        } else if (c < 0x80 || !style.ascii) {
            out.push_back(static_cast<char>(c));
        } else {
            // A UTF-8 sequence; a byte that starts none is kept as it is.
            const std::size_t length = utf8_sequence_length(text.substr(i));
            if (length == 0) {
                out.push_back(static_cast<char>(c));
                continue;
            }
            std::uint32_t point = decode_utf8(text.substr(i, length));
            i += length - 1;
            if (point > 0xFFFF) {
                point -= 0x10000;
                append_unicode_escape(out, 0xD800 + (point >> 10), style.digits);
                append_unicode_escape(out, 0xDC00 + (point & 0x3ff), style.digits);
            } else {
                append_unicode_escape(out, point, style.digits);
            }
        }
    }
    return out;
}

// Removes every occurrence of the patterns, also one that removing another
// forms by joining the text around it, in one pass: Aho-Corasick over the text
// as it is written out, with the automaton's state kept per written byte, so
// that taking a match back off the end resumes where the text before it stood.
// Each byte is written once and taken back at most once: linear in the text.
class PatternRemover {
public:
    explicit PatternRemover(const std::vector<std::string>& patterns) {
        std::size_t total = 1;
        for (const auto& pattern : patterns) {
            total += pattern.size();
        }
        nodes.reserve(total);
        nodes.emplace_back();
        for (const auto& pattern : patterns) {
            add(pattern);
        }
        link();
    }

    std::string remove_from(std::string_view text) const {
        std::string out;
        out.reserve(text.size());
        std::vector<int> states;  // the state after each byte of `out`
        states.reserve(text.size());
        int state = 0;
        for (const char ch : text) {
            state = step(state, static_cast<unsigned char>(ch));
            out.push_back(ch);
            states.push_back(state);
            if (const int length = nodes[static_cast<std::size_t>(state)].match; length > 0) {
                out.resize(out.size() - static_cast<std::size_t>(length));
                states.resize(out.size());
                state = states.empty() ? 0 : states.back();
            }
        }
        return out;
    }

private:
    // Children as a list of siblings: no allocation per node, and a node has
    // only a few children, since the patterns are forms of one text.
    struct Node {
        int first_child = -1;
        int sibling = -1;
        unsigned char byte = 0;
        int fail = 0;
        int match = 0;  // length of a pattern that ends here, 0 for none
    };

    int child(int node, unsigned char c) const {
        for (int at = nodes[static_cast<std::size_t>(node)].first_child; at >= 0;
             at = nodes[static_cast<std::size_t>(at)].sibling) {
            if (nodes[static_cast<std::size_t>(at)].byte == c) {
                return at;
            }
        }
        return -1;
    }

    int step(int node, unsigned char c) const {
        for (;;) {
            if (const int to = child(node, c); to >= 0) {
                return to;
            }
            if (node == 0) {
                return 0;
            }
            node = nodes[static_cast<std::size_t>(node)].fail;
        }
    }

    void add(std::string_view pattern) {
        if (pattern.empty()) {
            return;
        }
        int node = 0;
        for (const char ch : pattern) {
            const auto c = static_cast<unsigned char>(ch);
            int to = child(node, c);
            if (to < 0) {
                to = static_cast<int>(nodes.size());
                Node fresh;
                fresh.byte = c;
                fresh.sibling = nodes[static_cast<std::size_t>(node)].first_child;
                nodes.push_back(fresh);
                nodes[static_cast<std::size_t>(node)].first_child = to;
            }
            node = to;
        }
        nodes[static_cast<std::size_t>(node)].match = static_cast<int>(pattern.size());
    }

    // Failure links breadth first; a node that ends no pattern itself takes
    // over the match of its failure node, which is a suffix of it.
    void link() {
        std::vector<int> queue;
        queue.reserve(nodes.size());
        for (int at = nodes[0].first_child; at >= 0;
             at = nodes[static_cast<std::size_t>(at)].sibling) {
            queue.push_back(at);
        }
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const int node = queue[i];
            for (int to = nodes[static_cast<std::size_t>(node)].first_child; to >= 0;
                 to = nodes[static_cast<std::size_t>(to)].sibling) {
                const unsigned char c = nodes[static_cast<std::size_t>(to)].byte;
                int fail = nodes[static_cast<std::size_t>(node)].fail;
                while (fail != 0 && child(fail, c) < 0) {
                    fail = nodes[static_cast<std::size_t>(fail)].fail;
                }
                const int target = child(fail, c);
                auto& entry = nodes[static_cast<std::size_t>(to)];
                entry.fail = target >= 0 && target != to ? target : 0;
                if (entry.match == 0) {
                    entry.match = nodes[static_cast<std::size_t>(entry.fail)].match;
                }
                queue.push_back(to);
            }
        }
    }

    std::vector<Node> nodes;
};

// The secret in every form a component may repeat it in: plain, percent-encoded,
// and as a JSON writer puts it between quotes (an answer may quote the key back
// inside a JSON text, and the JSON reader's account of a fault repeats it).
std::vector<std::string> secret_forms(std::string_view secret) {
    if (secret.empty()) {
        return {};
    }
    std::vector<std::string> forms = {std::string(secret), percent_encode(secret, HexCase::upper),
                                      percent_encode(secret, HexCase::lower)};
    for (const bool ascii : {false, true}) {
        for (const bool escape_slash : {false, true}) {
            for (const char* digits : {"0123456789abcdef", "0123456789ABCDEF"}) {
                forms.push_back(json_escape(secret, {ascii, escape_slash, digits}));
            }
        }
    }
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

}  // namespace

std::string redacted_line(std::string_view what, std::string_view secret) {
    const PatternRemover remover(secret_forms(secret));
    // Folding first: removal makes no control characters, so the text stays on
    // one line, and a key that holds a space is found where a line break stood.
    std::string text = remover.remove_from(one_line(what));
    if (text.size() > max_redacted_line_bytes) {
        text.resize(utf8_cut(text, max_redacted_line_bytes));
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        // The mark with the text before it can form the key again (a key ".").
        text = remover.remove_from(text + "...");
    }
    if (!text.empty()) {
        return text;
    }
    // Even the stand-in must not hold the key (a key "n").
    for (const char* fallback : {"unknown failure", "failure", "?"}) {
        if (remover.remove_from(fallback) == fallback) {
            return fallback;
        }
    }
    return "-";
}

}  // namespace sorvelle
