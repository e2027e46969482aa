// The peer of vistrak's table: satellite.js (SGP4 and look angles) printing
// the same row layout for the same 20 orbits, one row per satellite per pass
// of 10 minutes from 22 Dec 2026 12:00 UTC, to standard output.
//
// Usage: node table.js PASSES            rows of the whole table
//        node table.js --per-call N      ns per SGP4 + look angles call
// satellite.js 7 is looked for in node_modules beside NODE_PATH
// (scripts/bench --peers installs it into the build folder).
'use strict';
const sat = require('satellite.js');

// The orbits of the benchmark's vistrak.dat, as two-line element sets.
function checksum(line) {
  let sum = 0;
  for (const c of line) sum += c === '-' ? 1 : (c >= '0' && c <= '9' ? Number(c) : 0);
  return line + (sum % 10);
}
function field(value, width, decimals) { return value.toFixed(decimals).padStart(width); }
function orbits() {
  const sets = [];
  for (let i = 0; i < 20; ++i) {
    const ecc = i % 4 === 3 ? 0.7 : 0.001 * i;
    const motion = i % 4 === 3 ? 2.006 : 12.0 + 0.2 * i;
    const cat = String(90000 + i).padStart(5, '0');
    const l1 = checksum(`1 ${cat}U 26001A   26350.50000000  .00001000  00000-0  00000-0 0  999`);
    const l2 = checksum(`2 ${cat} ${field(40 + 3 * i, 8, 4)} ${field((17 * i) % 360, 8, 4)} ` +
                        `${ecc.toFixed(7).slice(2)} ${field((11 * i) % 360, 8, 4)} ` +
                        `${field((23 * i) % 360, 8, 4)} ${field(motion, 11, 8)}${String(1000 * i % 100000).padStart(5)}`);
    sets.push({ name: `SAT-${i + 1}`, satrec: sat.twoline2satrec(l1, l2), beacon: 145.8 + i });
  }
  return sets;
}

const station = { latitude: sat.degreesToRadians(51.5), longitude: sat.degreesToRadians(-0.12),
                  height: 0.045 };
const start = Date.UTC(2026, 11, 22, 12, 0, 0);

function look(set, date) {
  const pv = sat.propagate(set.satrec, date);
  const gmst = sat.gstime(date);
  const ecf = sat.eciToEcf(pv.position, gmst);
  const angles = sat.ecfToLookAngles(station, ecf);
  const geo = sat.eciToGeodetic(pv.position, gmst);
  return { pv, angles, geo };
}

function two(n) { return String(n).padStart(2, '0'); }

function table(passes) {
  const sets = orbits();
  const out = [];
  let size = 0;
  for (let p = 0; p < passes; ++p) {
    const date = new Date(start + p * 600000);
    const time = `${two(date.getUTCHours())}:${two(date.getUTCMinutes())}:${two(date.getUTCSeconds())}`;
    for (const set of sets) {
      const { pv, angles, geo } = look(set, date);
      const r = pv.position ? Math.hypot(pv.position.x, pv.position.y, pv.position.z) : NaN;
      let lon = -sat.degreesLong(geo.longitude);
      if (lon < 0) lon += 360;
      const row = `${set.name.padEnd(10)} ${field(sat.radiansToDegrees(angles.azimuth), 3, 0)} ` +
        `${field(sat.radiansToDegrees(angles.elevation), 3, 0)} ${field(angles.rangeSat, 5, 0)} ` +
        `${field(r - 6378.16, 5, 0)} ${field(sat.degreesLat(geo.latitude), 5, 1)} ` +
        `${field(lon, 5, 1)} ${field(p, 6, 0)} ${field(p % 256, 4, 0)} ${field(set.beacon, 7, 3)}  ${time}\n`;
      out.push(row);
      size += row.length;
      if (size > 1 << 16) { process.stdout.write(out.join('')); out.length = 0; size = 0; }
    }
  }
  process.stdout.write(out.join(''));
}

function perCall(calls) {
  const set = orbits()[0];
  let sink = 0;
  for (let i = 0; i < 10000; ++i) sink += look(set, new Date(start + (i % 1440) * 60000)).angles.azimuth;
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < calls; ++i) sink += look(set, new Date(start + (i % 1440) * 60000)).angles.azimuth;
  const t1 = process.hrtime.bigint();
  console.log(`${Number(t1 - t0) / calls} ${sink > 0 ? '' : ' '}`);
}

if (process.argv[2] === '--per-call') perCall(Number(process.argv[3] || 1000000));
else table(Number(process.argv[2] || 10000));
