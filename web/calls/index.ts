// What other parts of the app use of the calls feature.
export const loadCallsPage = async () => (await import('./calls-page')).CallsPage;
