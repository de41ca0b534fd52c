import { afterEach, describe, expect, it, vi } from 'vitest';
import { decodePicture, jpegSize } from './picture-decode';

/** A JPEG's start: the start marker, `segments` as they are, then a frame header with `marker`. */
function jpegStart(marker: number, width: number, height: number, segments: number[][] = []): Uint8Array<ArrayBuffer> {
  const frame = [0xff, marker, 0x00, 0x11, 0x08, height >> 8, height & 0xff, width >> 8, width & 0xff, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1];
  return new Uint8Array([0xff, 0xd8, ...segments.flat(), ...frame]);
}
const app0 = [0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00];
const huffman = [0xff, 0xc4, 0x00, 0x04, 0x00, 0x00];

describe('jpegSize', () => {
  it.each([
    ['a baseline frame after an application segment', jpegStart(0xc0, 1280, 800, [app0]), { width: 1280, height: 800 }],
    ['a progressive frame after Huffman tables, which share its marker range', jpegStart(0xc2, 1024, 3000, [app0, huffman]), { width: 1024, height: 3000 }],
    ['a PNG', new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0, 0, 0]), null],
    ['a JPEG cut before its frame header', jpegStart(0xc0, 1280, 800, [app0]).slice(0, 24), null],
    ['nothing', new Uint8Array(), null],
  ])('%s', (_, bytes, size) => {
    expect(jpegSize(bytes)).toEqual(size);
  });
});

describe('decodePicture', () => {
  afterEach(() => vi.unstubAllGlobals());

  /** Decodes a 1280×800 JPEG for `shownWidth`; answers the size the decoder was asked for, or 'whole'. */
  async function askedSize(shownWidth: number, bytes = jpegStart(0xc0, 1280, 800, [app0])) {
    let asked: string | undefined;
    const close = vi.fn();
    vi.stubGlobal(
      'ImageDecoder',
      class {
        constructor(init: ImageDecoderInit) {
          asked = `${init.desiredWidth}x${init.desiredHeight}`;
        }
        decode = async () => ({ image: { close } });
        close = close;
      },
    );
    vi.stubGlobal('createImageBitmap', async () => ({ width: 1 }));
    expect(await decodePicture(new Blob([bytes]), shownWidth)).toEqual({ width: 1 });
    if (asked) expect(close).toHaveBeenCalledTimes(2);
    return asked ?? 'whole';
  }

  it.each([
    [640, '640x400'],
    [641, '800x500'],
    [352, '480x300'],
    [1, '160x100'],
    [1280, 'whole'],
    [2560, 'whole'],
    [0, 'whole'],
  ])('for a view %i pixels wide decodes at %s', async (shownWidth, size) => {
    expect(await askedSize(shownWidth)).toBe(size);
  });

  it('decodes a picture that is no JPEG whole', async () => {
    expect(await askedSize(640, new Uint8Array([0x89, 0x50, 0x4e, 0x47]))).toBe('whole');
  });

  it('answers null for a picture the browser cannot decode', async () => {
    vi.stubGlobal('createImageBitmap', () => Promise.reject(new Error('broken')));
    expect(await decodePicture(new Blob(['not a picture']), 640)).toBeNull();
  });
});
