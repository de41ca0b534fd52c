// The call's details and the group dialog open on a click, so their code is fetched then.
import { onDemandView } from '../ui/on-demand';

/** Open while `callId` names a call in the store. */
export const CallDetail = onDemandView(
  () => import('./call-detail').then((module) => module.CallDetail),
  ({ callId }) => callId !== null,
);

export const GroupDialog = onDemandView(() => import('./group-dialog').then((module) => module.GroupDialog));
