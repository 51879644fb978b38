// The stand-in document format's fixed names and limits.
#pragma once

namespace limesifter::standin {

constexpr const char* kFormatMember = "standin-document";
constexpr int kFormatVersion = 1;

constexpr const char* kPagesMember = "pages";
constexpr const char* kAnnotationsMember = "annotations";
constexpr const char* kContentMember = "content";
constexpr const char* kTypeMember = "type";
constexpr const char* kAttributesMember = "attributes";
constexpr const char* kChildrenMember = "children";

// Brackets ('[' and '{') nested deeper than this anywhere make a text no
// document. The outermost object counts as 1.
constexpr int kMaxJsonDepth = 512;

// Deeper nesting of annotations than this (a page's own annotations being
// the first level) is not a document, whatever the brackets.
constexpr int kMaxAnnotationDepth = 64;

}  // namespace limesifter::standin
