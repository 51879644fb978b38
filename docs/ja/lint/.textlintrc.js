// textlint's configuration for the Japanese user guide (docs/ja/guide.md)
// and the release package's readme (docs/ja/readme.txt). The test
// DocsJapaneseTextlint (tests/docs/textlint_test.sh) runs it through
// lint.js beside it; by hand, from the checkout, after `npm ci` in this
// folder (node_modules/ is ignored by git):
//
//   node docs/ja/lint/lint.js docs/ja/guide.md docs/ja/readme.txt
//
// or, with the test's install, NODE_PATH=build/native/tests/docs/textlint/node_modules
// before it. (textlint's own command line takes this file too, with
// --config, but hands readme.txt to its built-in text plugin: see lint.js.)
//
// The rules are textlint-rule-preset-ja-technical-writing's, every one of
// them on; where this guide's style differs from the preset's, the rule is
// adjusted below, with the reason. A JavaScript file rather than JSON, for
// the comments and for the paths of the two pieces of this folder.
"use strict";
const path = require("path");

module.exports = {
  plugins: {
    // readme.txt wraps its sentences over several lines; textlint's own text
    // plugin would take every line for a paragraph (a missing 。 at each
    // wrap, a bracket "unmatched" across a wrap). This one reads whole
    // paragraphs, list items, headings and the indented command line.
    [path.join(__dirname, "wrapped-text-plugin.js")]: true,
  },
  rules: {
    "preset-ja-technical-writing": {
      // Adjusted: the preset wants である in lists. The guide's and the
      // readme's list items are whole sentences addressed to the user, in
      // the です・ます of the rest of the text; what stays checked is that
      // the two are not mixed anywhere.
      "no-mix-dearu-desumasu": {
        preferInHeader: "",
        preferInBody: "ですます",
        preferInList: "ですます",
        strict: false,
      },
      // Every other rule of the preset, with the preset's own settings
      // (sentence-length 100, max-ten 3, max-comma 3,
      // max-kanji-continuous-len 6, no-doubled-joshi, ja-no-mixed-period,
      // no-unmatched-pair, ...).
    },
    // Not in the preset: a heading is a title, not a sentence, and does not
    // end with 。 (the questions of the guide's FAQ did).
    [path.join(__dirname, "rules", "no-period-in-heading.js")]: true,
  },
};
