// Prints the cell formulas of workbooks as SheetJS reads them.
// node sheetjs_formulas.js FILE...: for each file "file <n>" (0-based), then
// "<sheet index> <A1> <formula>" per formula cell, or "error <message>" when SheetJS
// refuses the file.
const path = require('path');
const X = require(path.join(__dirname, '..', 'js', 'node_modules', 'xlsx'));
process.argv.slice(2).forEach((file, n) => {
  console.log('file ' + n);
  let wb;
  try {
    wb = X.readFile(file, {cellFormula: true});
  } catch (e) {
    console.log('error ' + String(e.message).replace(/\n/g, ' '));
    return;
  }
  wb.SheetNames.forEach((name, i) => {
    const ws = wb.Sheets[name];
    for (const k of Object.keys(ws)) {
      if (k[0] !== '!' && ws[k].f !== undefined) console.log(i + ' ' + k + ' ' + ws[k].f);
    }
  });
});
