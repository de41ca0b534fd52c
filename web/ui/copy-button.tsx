// A button that puts a text on the clipboard and says so (`done`) for a moment. `compact`
// draws the icon alone, named by `label`; otherwise the label is written beside it. The
// texts come from the caller, so a long list of these subscribes to nothing.
import { Check, Copy } from 'lucide-preact';
import { useEffect, useState } from 'preact/hooks';

const DONE_MS = 1500;

export function CopyButton(props: { text: () => string; label: string; done: string; compact?: boolean }) {
  const { text, label, done, compact = false } = props;
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), DONE_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text());
      setCopied(true);
    } catch {
      // The clipboard refused; the text stays on screen to select by hand.
    }
  };
  const Icon = copied ? Check : Copy;
  const said = copied ? done : label;
  return (
    <button
      type="button"
      class={compact ? 'copy-button compact' : 'copy-button'}
      aria-label={compact ? said : undefined}
      title={compact ? label : undefined}
      onClick={() => void copy()}
    >
      <Icon size={14} aria-hidden="true" />
      {!compact && <span>{said}</span>}
    </button>
  );
}
