// The page's icon as a PNG of the given size: the PC's black screen with a
// grey double frame, a "K" in light cyan and the blinking underline cursor
// beside it. Drawn on a 16x16 grid of cells, each cell size/16 pixels.
//   node icon.js SIZE OUTPUT.png
'use strict';

const fs = require('node:fs');
const zlib = require('node:zlib');

// The picture: # frame, K letter, _ cursor, . black.
const picture = [
  '################',
  '#..............#',
  '#.############.#',
  '#.#..........#.#',
  '#.#.KK...KK..#.#',
  '#.#.KK..KK...#.#',
  '#.#.KK.KK....#.#',
  '#.#.KKKK.....#.#',
  '#.#.KK.KK....#.#',
  '#.#.KK..KK...#.#',
  '#.#.KK...KK..#.#',
  '#.#.......___#.#',
  '#.#..........#.#',
  '#.############.#',
  '#..............#',
  '################',
];
const colours = { '.': [0, 0, 0], '#': [0xaa, 0xaa, 0xaa], K: [0x55, 0xff, 0xff], _: [0xaa, 0xaa, 0xaa] };

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

function png(size) {
  const cell = size / picture.length;
  const rows = [];
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 3); // filter byte 0: none
    const line = picture[Math.floor(y / cell)];
    for (let x = 0; x < size; x++) {
      Buffer.from(colours[line[Math.floor(x / cell)]]).copy(row, 1 + x * 3);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bits per channel
  header[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const [size, output] = [Number(process.argv[2]), process.argv[3]];
if (!Number.isInteger(size) || size % picture.length !== 0 || !output) {
  console.error(`usage: node icon.js SIZE OUTPUT.png (SIZE a multiple of ${picture.length})`);
  process.exit(2);
}
fs.writeFileSync(output, png(size));
