// The pieces the call schemas are built from. Bodies are closed: a field not listed
// is refused, as is a wrong type or a missing field. Texts that the cloud trims are
// checked for a visible character; their lengths count the text as sent.
import Type from 'typebox';

/** A call's body; with `closed` it refuses a field not listed. */
export const body = Type.Object;
export const closed = { additionalProperties: false } as const;

/** A text that must hold more than white space. */
export const visibleText = (maxLength: number) => Type.String({ maxLength, pattern: '\\S' });
