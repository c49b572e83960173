#pragma once
// The parts of a production document outside its stems, as written: the
// root's start tag, the root's children other than the Machine, the
// Machine's start tag and the Machine's children other than its stems, in
// their order. A plain scan of the markup (comments, CDATA sections,
// processing instructions and the document type passed over, quoted
// attribute values may hold ">"), for the tests of the cut.
#include <string>
#include <string_view>
#include <vector>

namespace quorvik::testing {

struct DocumentPart {
  int depth = 0;       // 0 the root's start tag, 1 a root child, 2 a Machine child
  std::string name;    // local name
  std::string text;    // the element (or start tag) as written
  bool operator==(const DocumentPart&) const = default;
};

inline std::vector<DocumentPart> partsOutsideStems(std::string_view t) {
  std::vector<DocumentPart> out;
  int depth = 0;
  bool inMachine = false;
  std::size_t partAt = std::string_view::npos;  // where the part being taken began
  int partDepth = -1;
  auto skipPast = [&](std::size_t& i, std::string_view end) {
    const std::size_t at = t.find(end, i);
    i = at == std::string_view::npos ? t.size() : at + end.size();
  };
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] != '<') {
      ++i;
      continue;
    }
    const std::size_t tagAt = i;
    if (t.substr(i, 4) == "<!--") {
      skipPast(i, "-->");
    } else if (t.substr(i, 9) == "<![CDATA[") {
      skipPast(i, "]]>");
    } else if (t.substr(i, 2) == "<?") {
      skipPast(i, "?>");
    } else if (t.substr(i, 2) == "<!") {
      int brackets = 0;
      for (++i; i < t.size(); ++i) {
        if (t[i] == '[') ++brackets;
        if (t[i] == ']') --brackets;
        if (t[i] == '>' && brackets <= 0) break;
      }
      ++i;
    } else {
      const bool end = t[i + 1] == '/';
      std::size_t n = i + (end ? 2 : 1);
      const std::size_t nameAt = n;
      while (n < t.size() && t[n] != ' ' && t[n] != '\t' && t[n] != '\r' && t[n] != '\n' && t[n] != '/' &&
             t[n] != '>')
        ++n;
      std::string_view name = t.substr(nameAt, n - nameAt);
      if (const auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
      char quote = 0, last = 0;
      for (i = n; i < t.size(); ++i) {
        const char c = t[i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
        last = c;
      }
      ++i;
      if (end) {
        --depth;
        if (partAt != std::string_view::npos && depth == partDepth) {
          out.back().text = std::string(t.substr(partAt, i - partAt));
          partAt = std::string_view::npos;
        }
        continue;
      }
      const bool empty = last == '/';
      const int at = depth;
      if (at == 1) inMachine = name == "Machine";
      if (partAt == std::string_view::npos && (at <= 1 || (at == 2 && inMachine && name != "Stem"))) {
        out.push_back({at, std::string(name), std::string(t.substr(tagAt, i - tagAt))});
        // the root's and the Machine's start tags alone; any other part whole
        const bool whole = !(at == 0 || (at == 1 && name == "Machine"));
        if (whole && !empty) {
          partAt = tagAt;
          partDepth = at;
        }
      }
      if (!empty) ++depth;
    }
  }
  return out;
}

// The text of a part's child element of local name `name` (its first),
// replaced by `value`; the part as it is when it has none.
inline std::string withChildValue(std::string text, std::string_view name, std::string_view value) {
  for (const std::string& open : {"<" + std::string(name) + ">", ":" + std::string(name) + ">"}) {
    const std::size_t at = text.find(open);
    if (at == std::string::npos) continue;
    const std::size_t from = at + open.size();
    const std::size_t to = text.find("</", from);
    if (to == std::string::npos) continue;
    return text.replace(from, to - from, value);
  }
  return text;
}

}  // namespace quorvik::testing
