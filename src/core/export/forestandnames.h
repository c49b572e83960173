#pragma once
// Namespace URIs, the code-list base URI and the schema location of the
// documents the exports write and the settings document refers to. The W3C
// and OGC URIs are the standards' own; the others are this project's.
namespace quorvik::forestand {

inline constexpr const char* xsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* xlinkNamespace = "http://www.w3.org/1999/xlink";
inline constexpr const char* gmlNamespace = "http://www.opengis.net/gml/3.2";

// Codes of the Forestand code lists are this base followed by "/<list>/<code>".
inline constexpr const char* codeListBaseUri = "https://quorvik.quillane.se/forestand/codelist";

}  // namespace quorvik::forestand
