import { invalidInput } from "./errors.ts";

/** A JSON request body that must be an object; every field is read through the helpers below. */
export type Body = Record<string, unknown>;

export function asObject(value: unknown): Body {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw invalidInput("body", "The body must be a JSON object.");
  }
  return value as Body;
}

interface TextRule {
  min?: number;
  max: number;
  /** The value is trimmed before its length is checked and it is used. */
  trim?: boolean;
  pattern?: RegExp;
}

function checkText(name: string, value: unknown, rule: TextRule): string {
  if (typeof value !== "string") throw invalidInput(name, `${name} must be a text.`);
  const text = rule.trim ? value.trim() : value;
  const length = [...text].length;
  if (length < (rule.min ?? 0)) throw invalidInput(name, `${name} must not be empty.`);
  if (length > rule.max) throw invalidInput(name, `${name} is longer than ${rule.max} characters.`);
  if (rule.pattern && !rule.pattern.test(text)) throw invalidInput(name);
  return text;
}

export function text(body: Body, name: string, rule: TextRule): string {
  return checkText(name, body[name], rule);
}

export function optionalText(body: Body, name: string, rule: TextRule): string | undefined {
  return body[name] === undefined ? undefined : checkText(name, body[name], rule);
}

export function optionalBoolean(body: Body, name: string): boolean | undefined {
  const value = body[name];
  if (value === undefined) return undefined;
  if (typeof value !== "boolean") throw invalidInput(name, `${name} must be true or false.`);
  return value;
}

export function oneOf<T extends string>(body: Body, name: string, choices: readonly T[]): T {
  const value = body[name];
  if (typeof value !== "string" || !choices.includes(value as T)) {
    throw invalidInput(name, `${name} must be one of ${choices.join(", ")}.`);
  }
  return value as T;
}

/** A list of distinct texts, each checked by `rule`. */
export function textList(body: Body, name: string, rule: TextRule & { maxItems: number }): string[] {
  const value = body[name];
  if (!Array.isArray(value)) throw invalidInput(name, `${name} must be a list.`);
  if (value.length > rule.maxItems) throw invalidInput(name, `${name} has more than ${rule.maxItems} entries.`);
  const items = value.map((item) => checkText(name, item, rule));
  if (new Set(items).size !== items.length) throw invalidInput(name, `${name} has duplicates.`);
  return items;
}

export function optionalTextList(body: Body, name: string, rule: TextRule & { maxItems: number }): string[] | undefined {
  return body[name] === undefined ? undefined : textList(body, name, rule);
}
