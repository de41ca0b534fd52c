import type { FastifyError, FastifySchemaValidationError } from 'fastify';
import type { FailureCode } from '../../../contract/index.ts';

/** Bodies above this size are refused before they are read to the end. */
export const BODY_LIMIT = 256 * 1024;

/**
 * The one failure a handler raises. The central error handler turns it into
 * `{ error, message, reason? }` with its status; anything else becomes a 500
 * without details.
 */
export class ApiFailure extends Error {
  constructor(
    readonly status: number,
    readonly code: FailureCode,
    message: string,
    readonly reason?: string,
  ) {
    super(message);
  }
}

export const invalidInput = (reason: string, message = `Invalid value for ${reason}.`) => new ApiFailure(400, 'invalid_input', message, reason);

export const notFound = (what: string) => new ApiFailure(404, 'not_found', `No such ${what}.`, what);

export const forbidden = (message = 'You are not allowed to do that in this workspace.') => new ApiFailure(403, 'forbidden', message);

export const unauthorized = () => new ApiFailure(401, 'unauthorized', 'Sign in again.');

export const methodNotAllowed = (method: string) => new ApiFailure(405, 'method_not_allowed', `${method} is not allowed here.`);

export const internal = () => new ApiFailure(500, 'internal', 'Something went wrong on the server.');

/**
 * The failure a thrown value stands for: our own as it is, Fastify's refusals of
 * a request by their code, and none for anything else (a fault of ours).
 */
export function failureOf(error: unknown): ApiFailure | undefined {
  if (error instanceof ApiFailure) return error;
  if (!(error instanceof Error)) return undefined;
  const { code, statusCode = 500, validation, validationContext } = error as Partial<FastifyError>;
  if (validation) return refusedInput(validation, validationContext);
  switch (code) {
    case 'FST_ERR_CTP_BODY_TOO_LARGE':
      return new ApiFailure(413, 'too_large', `The body is larger than ${BODY_LIMIT} bytes.`);
    case 'FST_ERR_CTP_INVALID_JSON_BODY':
    case 'FST_ERR_CTP_EMPTY_JSON_BODY':
      return new ApiFailure(400, 'invalid_json', 'The body is not valid JSON.');
    case 'FST_ERR_CTP_INVALID_MEDIA_TYPE':
      return new ApiFailure(415, 'unsupported_media_type', 'Send the body as application/json.');
    case 'FST_ERR_BAD_URL':
    case 'FST_ERR_MAX_PARAM_LENGTH':
      return invalidInput('path', 'The path is not valid.');
  }
  // Fastify and its plugins mark the other refusals of a request with a 4xx status.
  return statusCode >= 400 && statusCode < 500 ? new ApiFailure(statusCode, 'bad_request', 'The request is not valid.') : undefined;
}

/**
 * A request part that does not match its schema. The reason names the first
 * field refused, or the part itself when it is not an object at all.
 */
function refusedInput(errors: FastifySchemaValidationError[], part = 'body'): ApiFailure {
  const [first] = errors;
  const segment = first?.instancePath.split('/')[1];
  if (segment) {
    const field = segment.replaceAll('~1', '/').replaceAll('~0', '~');
    // `additionalProperties: false` refuses an unknown field as "schema is false".
    const problem = first.keyword === 'boolean' ? 'is not a field of this call' : (first.message ?? 'is not valid');
    return invalidInput(field, `${field} ${problem}.`);
  }
  const params = (first?.params ?? {}) as { requiredProperties?: string[]; additionalProperties?: string[] };
  const missing = params.requiredProperties?.[0];
  if (missing) return invalidInput(missing, `${missing} is missing.`);
  const unknown = params.additionalProperties?.[0];
  if (unknown) return invalidInput(unknown, `${unknown} is not a field of this call.`);
  return invalidInput(part, `The ${part} must be a JSON object.`);
}
