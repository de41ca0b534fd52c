// A bot's progress: top-level steps with their marks, sub-steps folded away under them.
import {
  AlarmClock,
  AppWindow,
  Brain,
  Check,
  ChevronRight,
  Circle,
  File,
  Globe,
  LoaderCircle,
  Mail,
  Phone,
  Search,
  Terminal,
  UsersRound,
  X,
} from 'lucide-preact';
import { useState } from 'preact/hooks';
import type { Step, TextPair } from '@marn/contract';
import { doneCount, groupSteps } from './steps';
import './steps-list.css';

const TOOLS: Record<string, typeof Check> = {
  terminal: Terminal,
  browser: Globe,
  phone: Phone,
  file: File,
  mail: Mail,
  search: Search,
  app: AppWindow,
  memory: Brain,
  helper: UsersRound,
  clock: AlarmClock,
};

function Mark({ state }: { state: string }) {
  if (state === 'done') return <Check class="step-mark done" size={16} aria-hidden="true" />;
  if (state === 'running') return <LoaderCircle class="step-mark spinner" size={16} aria-hidden="true" />;
  if (state === 'failed') return <X class="step-mark failed" size={16} aria-hidden="true" />;
  return <Circle class="step-mark waiting" size={16} aria-hidden="true" />;
}

type Translate = (value: TextPair) => string;

function StepLine({ step, t, parent = false }: { step: Step; t: Translate; parent?: boolean }) {
  const Tool = step.tool ? TOOLS[step.tool] : undefined;
  const waiting = !['done', 'running', 'failed'].includes(step.state);
  return (
    <>
      <Mark state={step.state} />
      <span class={waiting ? 'step-label faint' : 'step-label'}>{t(step.label)}</span>
      {step.meta && <span class="step-meta">{t(step.meta)}</span>}
      {Tool && <Tool class={parent ? 'step-tool parent' : 'step-tool'} size={14} aria-hidden="true" />}
    </>
  );
}

export function StepsList({ steps, t }: { steps: Step[]; t: Translate }) {
  const [open, setOpen] = useState<ReadonlySet<number>>(new Set());
  const groups = groupSteps(steps);
  const done = doneCount(groups);
  const toggle = (index: number) =>
    setOpen((now) => {
      const next = new Set(now);
      if (!next.delete(index)) next.add(index);
      return next;
    });
  return (
    <ol class="steps" aria-label={t({ de: `${done} von ${groups.length} Schritten erledigt`, en: `${done} of ${groups.length} steps done` })}>
      {groups.map(({ step, children }, index) =>
        children.length ? (
          <li key={index}>
            <button type="button" class="step" aria-expanded={open.has(index)} onClick={() => toggle(index)}>
              <ChevronRight class="step-fold" size={14} aria-hidden="true" />
              <StepLine step={step} t={t} parent />
            </button>
            {open.has(index) && (
              <ol class="substeps" aria-label={t({ de: `Schritte von ${step.label.de}`, en: `Steps of ${step.label.en}` })}>
                {children.map((child, i) => (
                  <li key={i} class="step sub">
                    <StepLine step={child} t={t} />
                  </li>
                ))}
              </ol>
            )}
          </li>
        ) : (
          <li key={index} class="step">
            <StepLine step={step} t={t} />
          </li>
        ),
      )}
    </ol>
  );
}
