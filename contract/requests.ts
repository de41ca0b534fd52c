// What every call shares: the id in its path, and the body of its failure.
import Type, { type Static } from 'typebox';
import type { FailureCode } from './limits.js';

export const ById = Type.Object({ id: Type.String() });

/** The body of every failure. */
export const Failure = Type.Object({
  /** Machine code, one of `FAILURE_CODES`, such as `invalid_input` or `not_found`. */
  error: Type.String(),
  /** Text for the person. */
  message: Type.String(),
  /** Detail, for `invalid_input` the field that was refused. */
  reason: Type.Optional(Type.String()),
});
export type Failure = Static<typeof Failure> & { error: FailureCode };
