// SPDX-License-Identifier: MIT
// The page's files: the picture as a PNG at a chosen scale in the look's palette with the
// renderer's text chunks, the animated GIF the engine writes, and the download of a file.
//
// The PNG is written here, over the browser's deflate (CompressionStream), rather than by libpng
// in the module: libpng and zlib would be two more libraries compiled to WebAssembly for what is
// a dozen chunk bytes around one deflate stream. Its chunks are the renderer's: IHDR, sRGB, PLTE,
// tEXt Software, Rule, Generations, Size and Mirror, IDAT, IEND.
(function (root) {
    "use strict";

    // The largest picture side a PNG from the page has, and a GIF's (the whole file is made in the
    // module's memory before it is handed over).
    const PNG_MAX_SIDE = 16384;
    const GIF_MAX_SIDE = 4096;

    const CRC_TABLE = (function () {
        const table = new Uint32Array(256);
        for (let n = 0; n < 256; ++n) {
            let c = n;
            for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
            table[n] = c >>> 0;
        }
        return table;
    })();

    function crc32(parts) {
        let c = 0xffffffff;
        for (const bytes of parts) for (let i = 0; i < bytes.length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 255] ^ (c >>> 8);
        return (c ^ 0xffffffff) >>> 0;
    }

    // One PNG chunk: length, type, data, CRC of type and data.
    function chunk(type, data) {
        const head = new Uint8Array(8), tail = new Uint8Array(4);
        const kind = new TextEncoder().encode(type);
        new DataView(head.buffer).setUint32(0, data.length);
        head.set(kind, 4);
        new DataView(tail.buffer).setUint32(0, crc32([kind, data]));
        return [head, data, tail];
    }

    // Latin-1 bytes, as tEXt holds them; the notes are ASCII.
    function latin1(text) {
        return Uint8Array.from(text, (c) => c.charCodeAt(0) & 255);
    }

    // The PNG of an N x N picture of palette indexes (top row first), each cell scale x scale
    // pixels, palette 0xRRGGBB numbers, notes {keyword: text} in their order: a Promise of a Blob.
    async function pngBlob(indexes, n, scale, palette, notes) {
        const side = n * scale;
        const depth = palette.length <= 2 ? 1 : palette.length <= 16 ? 4 : 8;
        const header = new Uint8Array(13);
        const view = new DataView(header.buffer);
        view.setUint32(0, side);
        view.setUint32(4, side);
        header.set([depth, 3, 0, 0, 0], 8);  // palette colour, deflate, no filter kinds, no interlace
        const plte = new Uint8Array(palette.length * 3);
        palette.forEach((rgb, i) => plte.set([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255], 3 * i));
        const parts = [new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])];
        parts.push(...chunk("IHDR", header), ...chunk("sRGB", new Uint8Array([0])), ...chunk("PLTE", plte));
        for (const key of Object.keys(notes)) {
            const k = latin1(key), t = latin1(notes[key]), data = new Uint8Array(k.length + 1 + t.length);
            data.set(k, 0);
            data.set(t, k.length + 1);
            parts.push(...chunk("tEXt", data));
        }
        // The rows, each a filter byte (none) and the indexes packed `depth` bits each, high first;
        // a cell row is the same `scale` times.
        const stride = 1 + Math.ceil(side * depth / 8);
        const deflate = new CompressionStream("deflate");
        const compressed = new Response(deflate.readable).arrayBuffer();
        const writer = deflate.writable.getWriter();
        const perByte = 8 / depth;
        for (let row = 0; row < n; ++row) {
            const line = new Uint8Array(stride);
            const source = indexes.subarray(row * n, (row + 1) * n);
            for (let x = 0; x < side; ++x)
                line[1 + Math.floor(x / perByte)] |= source[Math.floor(x / scale)] << (8 - depth * (x % perByte + 1));
            for (let k = 0; k < scale; ++k) await writer.write(line);
        }
        await writer.close();
        parts.push(...chunk("IDAT", new Uint8Array(await compressed)), ...chunk("IEND", new Uint8Array(0)));
        return new Blob(parts, { type: "image/png" });
    }

    function download(blob, name) {
        const url = URL.createObjectURL(blob);
        const a = document.createElement("a");
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
    }

    root.VexilantExports = { pngBlob: pngBlob, download: download, PNG_MAX_SIDE: PNG_MAX_SIDE,
        GIF_MAX_SIDE: GIF_MAX_SIDE };
})(window);
