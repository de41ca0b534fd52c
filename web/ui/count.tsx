// A count badge, hidden at 0: the attention style (warning colour), the primary style
// or the muted style.
export function Count({ n, tone }: { n: number; tone: 'attention' | 'primary' | 'muted' }) {
  if (n <= 0) return null;
  return <span class={`count count-${tone}`}>{n}</span>;
}
