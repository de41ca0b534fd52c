// Build-time settings of the front end.

/** The cloud's base address; each API path is appended to it. */
export const cloudUrl = (import.meta.env.MARN_CLOUD_URL ?? '').replace(/\/+$/, '');
