// The contract between the cloud and its clients: JSON schemas of every request
// body, answer and live event, and the TypeScript types derived from them.
// Clients that only need the types import them with `import type`, which
// keeps the schemas out of their bundle; `limits.ts`, plain values without any
// import, is the one part they may take as code.
import type { Static, TSchema } from 'typebox';

export * from './limits.js';
export * from './records.js';
export * from './requests.js';
export * from './signin.js';
export * from './chats.js';
export * from './events.js';
export * from './runner.js';
export * from './computers.js';
export * from './models.js';
export * from './bots.js';
export * from './calls.js';
export * from './workspace.js';
export * from './updates.js';

/** The body type of a call, e.g. `Body<typeof SendMessage>`. */
export type Body<Call extends { body: TSchema }> = Static<Call['body']>;

/** The answer type of a call, e.g. `Answer<typeof SendMessage>`. */
export type Answer<Call extends { answer: TSchema }> = Static<Call['answer']>;
