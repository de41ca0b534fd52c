// @ts-check
/** Stops the runner before it connects, with a message for the person who started it. */
export class StartError extends Error {}
