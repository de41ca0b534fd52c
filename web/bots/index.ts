// What other parts of the app use of the bots feature. The pages load on demand, so
// importing the model helpers brings none of them along.
export { CATALOGUE, DEFAULT_MODEL, modelLabel, parseModelId, PROVIDERS, providerName } from './models';

// The pages, fetched the first time one is opened.
export const loadBotsPage = () => import('./bots-page').then((m) => m.BotsPage);
export const loadNewBotPage = () => import('./new-bot-page').then((m) => m.NewBotPage);
