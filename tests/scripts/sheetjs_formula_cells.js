// Prints the formula of every cell as SheetJS reads it, for each workbook named on the
// command line, one file after another:
//   file <path>
//   error <message>                    (SheetJS cannot read the file)
//   sheet <index> <name as UTF-8 hex>
//   cell <sheet index> <row> <col> <formula as UTF-8 hex>
//   member <sheet index> <row> <col>     (a cell of an array formula, shown without text)
// SheetJS gives the formula text of an array formula only on the range's top-left cell
// (the other cells carry the range alone), and expands a shared formula for each of its
// cells.
'use strict';
const path = require('path');
const X = require(path.join(__dirname, '..', 'js', 'node_modules', 'xlsx'));

const hex = (s) => Buffer.from(s, 'utf8').toString('hex');

for (const file of process.argv.slice(2)) {
  console.log('file ' + file);
  let wb;
  try {
    wb = X.readFile(file, {cellFormula: true, cellStyles: false, cellHTML: false});
  } catch (e) {
    console.log('error ' + String(e.message).replace(/\s+/g, ' '));
    continue;
  }
  wb.SheetNames.forEach((name, i) => {
    console.log('sheet ' + i + ' ' + hex(name));
    const ws = wb.Sheets[name];
    for (const key of Object.keys(ws)) {
      if (key[0] === '!') continue;
      const at = X.utils.decode_cell(key);
      const where = i + ' ' + at.r + ' ' + at.c;
      if (ws[key].f !== undefined) console.log('cell ' + where + ' ' + hex(String(ws[key].f)));
      else if (ws[key].F !== undefined) console.log('member ' + where);
    }
  });
}
