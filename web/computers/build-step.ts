// Build progress from the engine's plain output: Docker's builder writes "#7 [3/9] …",
// Podman's "STEP 2/6: …".
const DOCKER_STEP = /^#\d+ \[(\d+)\/(\d+)\]/;
const PODMAN_STEP = /^STEP (\d+)\/(\d+)/;

export type BuildStep = [current: number, total: number];

export function parseBuildStep(line: string): BuildStep | null {
  const match = DOCKER_STEP.exec(line) ?? PODMAN_STEP.exec(line);
  if (!match) return null;
  const current = Number(match[1]);
  const total = Number(match[2]);
  return current > 0 && current <= total ? [current, total] : null;
}
