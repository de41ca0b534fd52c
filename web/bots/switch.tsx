// An on/off switch, named by the text it sits beside.
export function Switch(props: { checked: boolean; onChange: (on: boolean) => void; disabled?: boolean; labelledBy?: string; label?: string }) {
  const { checked, onChange, disabled = false, labelledBy, label } = props;
  return (
    <button
      type="button"
      role="switch"
      class="switch"
      aria-checked={checked}
      aria-labelledby={labelledBy}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
    >
      <span class="switch-knob" aria-hidden="true" />
    </button>
  );
}
