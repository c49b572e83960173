#pragma once
// Namespace URIs, the code-list base URI and the schema location of the
// documents the exports write and the settings document refers to. The W3C
// and OGC URIs are the standards' own; the others are this project's.
namespace quorvik::forestand {

inline constexpr const char* xsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* xlinkNamespace = "http://www.w3.org/1999/xlink";
inline constexpr const char* gmlNamespace = "http://www.opengis.net/gml/3.2";

// The SS 637009 (Forestand) namespace, prefix "sis", and this maker's own
// namespace, prefix "sf", which holds the document element ForestandData.
inline constexpr const char* sisNamespace = "https://quorvik.quillane.se/forestand/ss637009";
inline constexpr const char* sfNamespace = "https://quorvik.quillane.se/forestand/quorvik";

// Codes of the Forestand code lists are this base followed by "/<list>/<code>".
inline constexpr const char* codeListBaseUri = "https://quorvik.quillane.se/forestand/codelist";

// The root schema of schema package 2016.2.01; xsi:schemaLocation pairs it
// with sfNamespace.
inline constexpr const char* schemaPackageVersion = "2016.2.01";
inline constexpr const char* rootSchemaLocation =
    "https://quorvik.quillane.se/forestand/schema/schema_package_2016_2_01/root637009.xsd";

}  // namespace quorvik::forestand
