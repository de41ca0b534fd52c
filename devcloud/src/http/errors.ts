/**
 * The one failure a handler raises. The central error handler turns it into
 * `{ error, message, reason? }` with its status; anything else becomes a 500
 * without details.
 */
export class ApiFailure extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly reason?: string,
  ) {
    super(message);
  }
}

export const invalidInput = (reason: string, message = `Invalid value for ${reason}.`) =>
  new ApiFailure(400, "invalid_input", message, reason);

export const notFound = (what: string) => new ApiFailure(404, "not_found", `No such ${what}.`, what);

export const forbidden = (message = "You are not allowed to do that in this workspace.") =>
  new ApiFailure(403, "forbidden", message);

export const unauthorized = () => new ApiFailure(401, "unauthorized", "Sign in again.");
