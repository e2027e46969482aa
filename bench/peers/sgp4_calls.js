// satellite.js 7 per call on the two sets of bench/sgp4_bench.cpp: SGP4,
// then gstime, eciToEcf and ecfToLookAngles from the same station, over a
// day of minutes after the epoch. Prints ns per call: near-earth, then
// deep-space.
//
// Usage: node sgp4_calls.js CALLS
// satellite.js is looked for in node_modules beside NODE_PATH
// (scripts/bench --peers installs it into the build folder).
'use strict';
const sat = require('satellite.js');

function checksum(line) {
  let sum = 0;
  for (const c of line) sum += c === '-' ? 1 : (c >= '0' && c <= '9' ? Number(c) : 0);
  return line + (sum % 10);
}
const sets = {
  near: [checksum('1 26001U 26001A   26350.50000000  .00010000  00000-0  15000-3 0  999'),
         checksum('2 26001  51.6400 200.1000 0005000 100.0000 260.0000 15.50000000 1000')],
  deep: [checksum('1 26002U 26002A   26350.50000000 -.00000100  00000-0  10000-3 0  999'),
         checksum('2 26002   0.0500  90.0000 0002000 200.0000 150.0000  1.00271000 1000')],
};
const station = { latitude: sat.degreesToRadians(51.5), longitude: sat.degreesToRadians(-0.12),
                  height: 0.045 };
const epoch = Date.UTC(2026, 11, 16, 12, 0, 0);  // day 350.5 of 2026

function look(satrec, date) {
  const pv = sat.propagate(satrec, date);
  const ecf = sat.eciToEcf(pv.position, sat.gstime(date));
  return sat.ecfToLookAngles(station, ecf);
}

function perCall(lines, calls) {
  const satrec = sat.twoline2satrec(lines[0], lines[1]);
  let sink = 0;
  for (let i = 0; i < 20000; ++i) sink += look(satrec, new Date(epoch + (i % 1440) * 60000)).azimuth;
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < calls; ++i) sink += look(satrec, new Date(epoch + (i % 1440) * 60000)).azimuth;
  const t1 = process.hrtime.bigint();
  if (!Number.isFinite(sink)) throw new Error('satellite.js gave no finite angle');
  return Number(t1 - t0) / calls;
}

const calls = Number(process.argv[2] || 300000);
console.log(`${perCall(sets.near, calls)} ${perCall(sets.deep, calls)}`);
