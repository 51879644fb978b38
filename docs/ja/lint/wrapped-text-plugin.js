// A textlint plugin for docs/ja/readme.txt: plain text whose sentences are
// wrapped over several lines. textlint's own text plugin makes every line a
// paragraph of its own, so that each wrapped line "ends without 。", a
// bracket opened on one line and closed on the next is "unmatched" and a
// sentence is judged in pieces. This one reads the readme's own layout:
//
//   TITLE                 a heading (depth 1): a line underlined by ====
//   ======
//   ■ HEADING             a heading (depth 2)
//   ・ITEM / 1. ITEM      a list item; its wrapped lines are indented
//     continued
//     INDENTED LINES      after a blank line: a code block (a command)
//   anything else         a paragraph, its lines up to the next blank line
//
// A paragraph's or item's text is one Str over its lines, line breaks and
// indentation included, so that every rule reads whole sentences and every
// finding points at the line and column of the file itself.
"use strict";

function position(starts, offset) {
  let line = 0;
  while (line + 1 < starts.length && starts[line + 1] <= offset) line++;
  return { line: line + 1, column: offset - starts[line] };
}

function parse(text) {
  const lines = [];
  const starts = [];
  const pattern = /([^\n]*)(\n|$)/g;
  for (let m; (m = pattern.exec(text)) !== null;) {
    if (m[0] === "") break;
    starts.push(m.index);
    lines.push(m[1].replace(/\r$/, ""));
  }
  const node = (type, start, end, extra) => ({
    type,
    raw: text.slice(start, end),
    range: [start, end],
    loc: { start: position(starts, start), end: position(starts, end) },
    ...extra,
  });
  const str = (start, end) => node("Str", start, end, { value: text.slice(start, end) });
  const lineEnd = (i) => starts[i] + lines[i].length;
  const blank = (i) => lines[i].trim() === "";
  const listMarker = /^(・|\d+\. )/;

  const children = [];
  let i = 0;
  while (i < lines.length) {
    if (blank(i)) { i++; continue; }
    const line = lines[i];
    if (i + 1 < lines.length && /^=+$/.test(lines[i + 1])) {
      children.push(node("Header", starts[i], lineEnd(i),
        { depth: 1, children: [str(starts[i], lineEnd(i))] }));
      i += 2;
      continue;
    }
    if (line.startsWith("■")) {
      const s = starts[i] + line.match(/^■\s*/)[0].length;
      children.push(node("Header", starts[i], lineEnd(i),
        { depth: 2, children: [str(s, lineEnd(i))] }));
      i++;
      continue;
    }
    if (/^\s{2,}\S/.test(line)) {
      let j = i;
      while (j + 1 < lines.length && /^\s{2,}\S/.test(lines[j + 1])) j++;
      children.push(node("CodeBlock", starts[i], lineEnd(j),
        { value: text.slice(starts[i], lineEnd(j)) }));
      i = j + 1;
      continue;
    }
    if (listMarker.test(line)) {
      const items = [];
      while (i < lines.length && listMarker.test(lines[i])) {
        let j = i;
        while (j + 1 < lines.length && /^\s+\S/.test(lines[j + 1])) j++;
        const s = starts[i] + lines[i].match(listMarker)[0].length;
        const paragraph = node("Paragraph", s, lineEnd(j), { children: [str(s, lineEnd(j))] });
        items.push(node("ListItem", starts[i], lineEnd(j), { children: [paragraph] }));
        i = j + 1;
      }
      const first = items[0].range[0];
      const last = items[items.length - 1].range[1];
      children.push(node("List", first, last, { ordered: /^\d/.test(text[first]), children: items }));
      continue;
    }
    let j = i;
    while (j + 1 < lines.length && !blank(j + 1)) j++;
    children.push(node("Paragraph", starts[i], lineEnd(j), { children: [str(starts[i], lineEnd(j))] }));
    i = j + 1;
  }
  return node("Document", 0, text.length, { children });
}

class WrappedTextProcessor {
  constructor(options = {}) {
    this.extensions = options.extensions || [".txt"];
  }
  availableExtensions() {
    return this.extensions;
  }
  processor() {
    return {
      preProcess: (text) => parse(text),
      postProcess: (messages, filePath) => ({ messages, filePath: filePath || "<text>" }),
    };
  }
}

module.exports = { Processor: WrappedTextProcessor, parse };
