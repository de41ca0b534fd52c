// Moving level bars: a voice on the line.
export function LevelBars() {
  return (
    <span class="level-bars" aria-hidden="true">
      <span />
      <span />
      <span />
      <span />
    </span>
  );
}
