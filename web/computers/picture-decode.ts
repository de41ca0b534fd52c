// Decoding the remote browser's pictures for the size they are shown at. Where the browser has an
// image decoder that takes a wanted size, a JPEG is decoded straight to the smallest of its eighth
// scales that still fills the view: a picture shown at half its width costs a third of decoding
// it whole and scaling it down afterwards. Elsewhere, and for any other picture, it is decoded whole.

interface Size {
  width: number;
  height: number;
}

/** The size a JPEG states in its frame header, or null for anything else. */
export function jpegSize(bytes: Uint8Array): Size | null {
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  // Segments follow the start marker, each a marker and a length, up to the frame header.
  for (let at = 2; at + 9 < bytes.length && bytes[at] === 0xff; at += 2 + ((bytes[at + 2] << 8) | bytes[at + 3])) {
    const marker = bytes[at + 1];
    // Frame headers are C0 to CF, but for C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding).
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return { height: (bytes[at + 5] << 8) | bytes[at + 6], width: (bytes[at + 7] << 8) | bytes[at + 8] };
    }
  }
  return null;
}

/** The size to decode a picture of `size` at for a view `shownWidth` pixels wide, in eighths of it; null for the whole. */
export function scaledSize(size: Size, shownWidth: number): Size | null {
  const eighths = Math.ceil((8 * shownWidth) / size.width);
  if (!shownWidth || eighths >= 8) return null;
  return { width: Math.ceil((size.width * eighths) / 8), height: Math.ceil((size.height * eighths) / 8) };
}

/** Decodes `picture` for a view `shownWidth` device pixels wide (0 when not known); null when it is no picture. */
export async function decodePicture(picture: Blob, shownWidth: number): Promise<ImageBitmap | null> {
  try {
    if (typeof ImageDecoder === 'undefined') return await createImageBitmap(picture);
    const bytes = new Uint8Array(await picture.arrayBuffer());
    const size = jpegSize(bytes);
    const scaled = size && scaledSize(size, shownWidth);
    if (!scaled) return await createImageBitmap(picture);
    const decoder = new ImageDecoder({ data: bytes, type: 'image/jpeg', desiredWidth: scaled.width, desiredHeight: scaled.height });
    try {
      const { image } = await decoder.decode();
      try {
        return await createImageBitmap(image);
      } finally {
        image.close();
      }
    } finally {
      decoder.close();
    }
  } catch {
    return null;
  }
}
