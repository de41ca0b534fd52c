// An on/off switch with its own accessible name.
import './switch.css';

export function Switch(props: { label: string; checked: boolean; disabled?: boolean; onChange: (on: boolean) => void; describedBy?: string }) {
  const { label, checked, disabled, onChange, describedBy } = props;
  return (
    <button
      type="button"
      role="switch"
      class="ws-switch"
      aria-label={label}
      aria-checked={checked}
      aria-describedby={describedBy}
      disabled={disabled}
      onClick={() => onChange(!checked)}
    >
      <span aria-hidden="true" />
    </button>
  );
}
