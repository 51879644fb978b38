// A heading is a title, not a sentence: it does not end with 。 (a question
// heading ends with か, without 。). The preset reads only paragraphs for
// the end of a sentence, so it lets such a heading pass.
"use strict";

module.exports = function (context) {
  const { Syntax, RuleError, report, getSource, locator } = context;
  return {
    [Syntax.Header](node) {
      const text = getSource(node).replace(/\s+$/, "");
      if (!text.endsWith("。")) return;
      report(node, new RuleError("見出しの末尾に「。」を付けません。", {
        padding: locator.range([text.length - 1, text.length]),
      }));
    },
  };
};
