// One function per cloud call. Ids and keys are escaped into their path segment,
// except integration keys, which the cloud gives in path form.
import type {
  ActInBrowser,
  AddMemory,
  Answer,
  AuthConfig,
  Body,
  ChangeNumber,
  ChangeRole,
  CreateBot,
  CreateComputer,
  CreateGroup,
  CreateInvite,
  CreateRoutine,
  CreateVaultEntry,
  DecideApproval,
  EditBot,
  EditGroup,
  EditRoutine,
  EditVaultEntry,
  GetBootstrap,
  GetBrowser,
  GetCall,
  GetIntegrationPermissions,
  GetSpend,
  GetUlvarionAi,
  GetUlvarionModels,
  GiveNumber,
  JoinWorkspace,
  ListFollowups,
  ListIntegrationActions,
  ListIntegrations,
  ListMemories,
  ListPhoneNumbers,
  ListVault,
  LoginExchange,
  LoginStart,
  OlderMessages,
  OpenBotChat,
  RemoveNumber,
  RenameComputer,
  RenewComputerKey,
  SaveKey,
  SendMessage,
  SetIntegrationPermissions,
  TakeBrowser,
  TestIntegration,
  Transcribe,
  UpdateMe,
  UpdateWorkspace,
} from '@marn/contract';
import { apiRequest, identityHeaders, jsonOptions, seg, type RequestOptions } from './api';
import { cloudUrl } from './config';

const get = <T>(path: string, signal?: AbortSignal) => apiRequest<T>(path, { signal });
const send = <T>(method: string, path: string, value?: object) => apiRequest<T>(path, jsonOptions(method, value));

export const getBootstrap = (signal?: AbortSignal) => get<Answer<typeof GetBootstrap>>('/api/bootstrap', signal);

export const postMessage = (chatId: string, text: string) =>
  send<Answer<typeof SendMessage>>('POST', `/api/chats/${seg(chatId)}/messages`, { text } satisfies Body<typeof SendMessage>);
export const getOlderMessages = (chatId: string, before: string) =>
  get<Answer<typeof OlderMessages>>(`/api/chats/${seg(chatId)}/messages?before=${seg(before)}`);
export const postChat = (title: string, bots: string[], topic: string) =>
  send<Answer<typeof CreateGroup>>('POST', '/api/chats', (topic ? { title, bots, topic } : { title, bots }) satisfies Body<typeof CreateGroup>);
export const patchChat = (chatId: string, title: string, topic: string, bots: string[]) =>
  send<Answer<typeof EditGroup>>('PATCH', `/api/chats/${seg(chatId)}`, { title, topic, bots } satisfies Body<typeof EditGroup>);
export const deleteChat = (chatId: string) => send('DELETE', `/api/chats/${seg(chatId)}`);
export const postApproval = (approvalId: string, decision: Body<typeof DecideApproval>['decision']) =>
  send('POST', `/api/approvals/${seg(approvalId)}`, { decision } satisfies Body<typeof DecideApproval>);

export const postBotChat = (botId: string) => send<Answer<typeof OpenBotChat>>('POST', `/api/bots/${seg(botId)}/chat`);
export const postBot = (fields: Body<typeof CreateBot>) => send<Answer<typeof CreateBot>>('POST', '/api/bots', fields);
export const patchBot = (botId: string, changes: Body<typeof EditBot>) => send<Answer<typeof EditBot>>('PATCH', `/api/bots/${seg(botId)}`, changes);
export const deleteBot = (botId: string) => send('DELETE', `/api/bots/${seg(botId)}`);
export const getMemories = (botId: string) => get<Answer<typeof ListMemories>>(`/api/bots/${seg(botId)}/memories`);
export const postMemory = (botId: string, text: string, isPrivate: boolean) =>
  send<Answer<typeof AddMemory>>('POST', `/api/bots/${seg(botId)}/memories`, { text, private: isPrivate } satisfies Body<typeof AddMemory>);
export const deleteMemory = (memoryId: string) => send('DELETE', `/api/memories/${seg(memoryId)}`);
export const getFollowups = (botId: string) => get<Answer<typeof ListFollowups>>(`/api/bots/${seg(botId)}/followups`);
export const deleteFollowup = (followupId: string) => send('DELETE', `/api/followups/${seg(followupId)}`);
export const getPhoneNumbers = () => get<Answer<typeof ListPhoneNumbers>>('/api/phone/numbers');
export const postBotPhone = (botId: string, numberId: number) =>
  send<Answer<typeof GiveNumber>>('POST', `/api/bots/${seg(botId)}/phone`, { numberId } satisfies Body<typeof GiveNumber>);
export const patchBotPhone = (botId: string, changes: Body<typeof ChangeNumber>) =>
  send<Answer<typeof ChangeNumber>>('PATCH', `/api/bots/${seg(botId)}/phone`, changes);
export const deleteBotPhone = (botId: string) => send<Answer<typeof RemoveNumber>>('DELETE', `/api/bots/${seg(botId)}/phone`);

export const getCall = (callId: string) => get<Answer<typeof GetCall>>(`/api/calls/${seg(callId)}`);

/** Sends a recording as it is, typed by its media type without parameters. */
export function postTranscribe(lang: 'de' | 'en', recording: Blob) {
  const options: RequestOptions = {
    method: 'POST',
    body: recording,
    headers: { 'content-type': recording.type.split(';')[0] || 'audio/webm' },
  };
  return apiRequest<Answer<typeof Transcribe>>(`/api/transcribe?lang=${lang}`, options);
}

export const putKey = (provider: string, key: string, baseUrl?: string) =>
  send<Answer<typeof SaveKey>>('PUT', `/api/keys/${seg(provider)}`, (baseUrl ? { key, baseUrl } : { key }) satisfies Body<typeof SaveKey>);
export const deleteKey = (provider: string) => send('DELETE', `/api/keys/${seg(provider)}`);
export const getSpend = () => get<Answer<typeof GetSpend>>('/api/spend');
export const getUlvarionAi = () => get<Answer<typeof GetUlvarionAi>>('/api/ulvarion-ai');
export const getUlvarionModels = () => get<Answer<typeof GetUlvarionModels>>('/api/ulvarion-ai/models');

export const getIntegrations = () => get<Answer<typeof ListIntegrations>>('/api/integrations');
export const getIntegrationActions = (key: string) => get<Answer<typeof ListIntegrationActions>>(`/api/integrations/${key}/actions`);
export const getIntegrationPermissions = (key: string) => get<Answer<typeof GetIntegrationPermissions>>(`/api/integrations/${key}/permissions`);
export const putIntegrationPermissions = (key: string, preset: Body<typeof SetIntegrationPermissions>['preset']) =>
  send<Answer<typeof SetIntegrationPermissions>>('PUT', `/api/integrations/${key}/permissions`, { preset } satisfies Body<typeof SetIntegrationPermissions>);
export const postIntegrationTest = (key: string) => send<Answer<typeof TestIntegration>>('POST', `/api/integrations/${key}/test`);
export const deleteIntegration = (key: string) => send('DELETE', `/api/integrations/${key}`);

export const getVault = () => get<Answer<typeof ListVault>>('/api/vault');
export const postVaultEntry = (entry: Body<typeof CreateVaultEntry>) => send<Answer<typeof CreateVaultEntry>>('POST', '/api/vault', entry);
export const patchVaultEntry = (entryId: string, changes: Body<typeof EditVaultEntry>) =>
  send<Answer<typeof EditVaultEntry>>('PATCH', `/api/vault/${seg(entryId)}`, changes);
export const deleteVaultEntry = (entryId: string) => send('DELETE', `/api/vault/${seg(entryId)}`);

export const postInvite = (role: Body<typeof CreateInvite>['role']) =>
  send<Answer<typeof CreateInvite>>('POST', '/api/invites', { role } satisfies Body<typeof CreateInvite>);
export const deleteInvite = (inviteId: string) => send('DELETE', `/api/invites/${seg(inviteId)}`);
export const postJoin = (code: string) => send<Answer<typeof JoinWorkspace>>('POST', '/api/invites/join', { code } satisfies Body<typeof JoinWorkspace>);
export const patchMember = (personId: string, role: Body<typeof ChangeRole>['role']) =>
  send('PATCH', `/api/members/${seg(personId)}`, { role } satisfies Body<typeof ChangeRole>);
export const deleteMember = (personId: string) => send('DELETE', `/api/members/${seg(personId)}`);
export const patchWorkspace = (changes: Body<typeof UpdateWorkspace>) => send('PATCH', '/api/workspace', changes);
export const patchMe = (changes: Body<typeof UpdateMe>) => send('PATCH', '/api/me', changes);

export const postRoutine = (routine: Body<typeof CreateRoutine>) => send<Answer<typeof CreateRoutine>>('POST', '/api/routines', routine);
export const patchRoutine = (routineId: string, changes: Body<typeof EditRoutine>) =>
  send<Answer<typeof EditRoutine>>('PATCH', `/api/routines/${seg(routineId)}`, changes);
export const postRoutineRun = (routineId: string) => send('POST', `/api/routines/${seg(routineId)}/run`);
export const deleteRoutine = (routineId: string) => send('DELETE', `/api/routines/${seg(routineId)}`);

export const postComputer = (name: string) => send<Answer<typeof CreateComputer>>('POST', '/api/computers', { name } satisfies Body<typeof CreateComputer>);
export const postComputerToken = (computerId: string) => send<Answer<typeof RenewComputerKey>>('POST', `/api/computers/${seg(computerId)}/token`);
export const patchComputer = (computerId: string, name: string) =>
  send<Answer<typeof RenameComputer>>('PATCH', `/api/computers/${seg(computerId)}`, { name } satisfies Body<typeof RenameComputer>);
export const deleteComputer = (computerId: string) => send('DELETE', `/api/computers/${seg(computerId)}`);
/** The remote browser's picture, or null on any failure. */
export async function getBrowserFrame(computerId: string): Promise<Blob | null> {
  try {
    const response = await fetch(`${cloudUrl}/api/computers/${seg(computerId)}/browser/frame`, { headers: identityHeaders() });
    return response.ok ? await response.blob() : null;
  } catch {
    return null;
  }
}
export const getBrowser = (computerId: string) => get<Answer<typeof GetBrowser>>(`/api/computers/${seg(computerId)}/browser`);
export const postBrowserControl = (computerId: string, take: boolean) =>
  send<Answer<typeof TakeBrowser>>('POST', `/api/computers/${seg(computerId)}/browser/control`, { take } satisfies Body<typeof TakeBrowser>);
export const postBrowserAct = (computerId: string, action: Body<typeof ActInBrowser>) =>
  send<Answer<typeof ActInBrowser>>('POST', `/api/computers/${seg(computerId)}/browser/act`, action);

export const getAuthConfig = () => get<Answer<typeof AuthConfig>>('/auth/config');
export const postLoginStart = (challenge: string, returnTo: string, signal?: AbortSignal) =>
  apiRequest<Answer<typeof LoginStart>>('/auth/desktop/start', { ...jsonOptions('POST', { challenge, returnTo } satisfies Body<typeof LoginStart>), signal });
export const postLoginExchange = (body: Body<typeof LoginExchange>, signal?: AbortSignal) =>
  apiRequest<Answer<typeof LoginExchange>>('/auth/desktop/exchange', { ...jsonOptions('POST', body), signal });
/** Names the session by the token given, which is no longer stored when this is called. */
export const postLogout = (token: string) => apiRequest('/auth/logout', { method: 'POST', headers: { authorization: `Bearer ${token}` } });
