// Writes the reference data the list room's tests compare against: national codes judged by
// @persian-tools/persian-tools and Jalali month lengths by jalaali-js, two implementations
// independent of ours. The tests read the committed output, so they need no network.
//
// Run by hand when the reference should change:
//   dir=$(mktemp -d) && (cd "$dir" && npm install jalaali-js@2.0.1 @persian-tools/persian-tools@4.0.4)
//   NODE_PATH="$dir/node_modules" node tools/listrefs/make_reference.js > tests/fixtures/list/reference.txt
'use strict';
const jalaali = require('jalaali-js');
const persianTools = require('@persian-tools/persian-tools');

const lines = [
  '# Reference data for tests/list, written by tools/listrefs/make_reference.js with',
  '# jalaali-js@2.0.1 and @persian-tools/persian-tools@4.0.4. Do not edit by hand.',
  '# month YEAR MONTH DAYS      (jalaali-js jalaaliMonthLength, years 1300-1500)',
  '# code CODE VALID           (persian-tools verifyIranianNationalId without its city-prefix list, 1 or 0)',
];
for (let year = 1300; year <= 1500; ++year)
  for (let month = 1; month <= 12; ++month)
    lines.push(`month ${year} ${month} ${jalaali.jalaaliMonthLength(year, month)}`);

// A fixed generator, so the file is the same on every run: valid codes made by computing the
// check digit, and the same codes with the check digit moved by 1 to 10.
let seed = 0x13920223;
function next() {
  seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
  return seed;
}
function checkDigit(nine) {
  let sum = 0;
  for (let i = 0; i < 9; ++i) sum += Number(nine[i]) * (10 - i);
  const r = sum % 11;
  return r < 2 ? r : 11 - r;
}
for (let i = 0; i < 2000; ++i) {
  const nine = String(next() % 1000000000).padStart(9, '0');
  const valid = nine + checkDigit(nine);
  const wrong = nine + ((checkDigit(nine) + 1 + (next() % 9)) % 10);
  for (const code of [valid, wrong]) {
    if (/^(\d)\1{9}$/.test(code)) continue;  // ten equal digits: a rule of its own
    lines.push(`code ${code} ${persianTools.verifyIranianNationalId(code, {checkPrefix: false}) ? 1 : 0}`);
  }
}
process.stdout.write(lines.join('\n') + '\n');
