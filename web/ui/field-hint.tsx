import type { ComponentChildren } from 'preact';

/**
 * The line under a field: a hint, or an error in the one error style, which screen readers
 * announce when it appears.
 */
export function FieldHint({ id, error = false, children }: { id?: string; error?: boolean; children: ComponentChildren }) {
  return (
    <p id={id} class={error ? 'field-hint error' : 'field-hint'} role={error ? 'alert' : undefined}>
      {children}
    </p>
  );
}
