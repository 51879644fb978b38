#!/usr/bin/env node
// Runs textlint with .textlintrc.js beside this file over the files named:
//
//   node docs/ja/lint/lint.js docs/ja/guide.md docs/ja/readme.txt
//
// (after `npm ci` in this folder, or with NODE_PATH naming the node_modules
// of such an install). The same as `textlint --config .textlintrc.js`, but
// for one thing: textlint puts its own text plugin before those of the
// configuration, so that a .txt file would never reach
// wrapped-text-plugin.js. Here that plugin reads the .txt files.
//
// Exit status: 0 no finding, 1 findings (listed on standard output), 2 the
// lint could not run.
"use strict";
const path = require("path");

async function main(files) {
  if (files.length === 0) {
    console.error("usage: lint.js FILE...");
    return 2;
  }
  const { createLinter, loadTextlintrc, loadLinterFormatter } = require("textlint");
  const descriptor = await loadTextlintrc({
    configFilePath: path.join(__dirname, ".textlintrc.js"),
  });
  const wrapped = path.join(__dirname, "wrapped-text-plugin.js");
  const plugins = descriptor.plugin.toKernelPluginsFormat();
  if (!plugins.some((p) => p.pluginId === wrapped)) {
    console.error("lint.js: .textlintrc.js does not load " + wrapped);
    return 2;
  }
  // textlint's built-in text plugin claims .txt first: without it, the .txt
  // files go to the configuration's plugin.
  const linter = createLinter({
    descriptor: descriptor.shallowMerge({
      plugins: plugins.filter((p) => p.pluginId !== "@textlint/textlint-plugin-text"),
    }),
  });
  const results = await linter.lintFiles(files.map((f) => path.resolve(f)));
  if (results.length !== files.length) {
    console.error(`lint.js: ${files.length} files named, ${results.length} linted`);
    return 2;
  }
  const formatter = await loadLinterFormatter({ formatterName: "stylish", color: false });
  const count = results.reduce((n, r) => n + r.messages.length, 0);
  if (count > 0) process.stdout.write(formatter.format(results));
  console.log(`textlint: ${count} findings in ${files.length} files`);
  return count > 0 ? 1 : 0;
}

main(process.argv.slice(2)).then(
  (status) => { process.exitCode = status; },
  (error) => { console.error(error && error.stack ? error.stack : error); process.exitCode = 2; },
);
