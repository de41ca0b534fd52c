// The front end's import rules: the folder layout is the architecture.
const features = '(signin|home|chat|calls|bots|workspace|computers|update)';

module.exports = {
  forbidden: [
    { name: 'no-cycles', severity: 'error', from: {}, to: { circular: true } },
    {
      name: 'core-has-no-views',
      comment: 'core holds data and services; it imports no view.',
      severity: 'error',
      from: { path: '^core/' },
      to: { path: `^(ui|app)/|^${features}/` },
    },
    {
      name: 'ui-builds-on-core-only',
      severity: 'error',
      from: { path: '^ui/' },
      to: { path: `^app/|^${features}/` },
    },
    {
      name: 'features-use-core-and-ui',
      comment: 'A feature imports core and ui; another feature only through its index.ts.',
      severity: 'error',
      from: { path: `^${features}/` },
      to: { path: `^${features}/`, pathNot: ['^$1/', `^${features}/index\\.ts$`] },
    },
    {
      name: 'features-never-reach-the-frame',
      severity: 'error',
      from: { path: `^${features}/` },
      to: { path: '^app/' },
    },
    {
      name: 'app-uses-feature-entries',
      comment: 'The frame reaches a feature only through its index.ts.',
      severity: 'error',
      from: { path: '^app/' },
      to: { path: `^${features}/`, pathNot: `^${features}/index\\.ts$` },
    },
    {
      name: 'contract-types-only',
      comment: 'The front end takes only the types of the contract: its schemas would bring TypeBox into the bundle. Its plain limits are the one exception.',
      severity: 'error',
      from: { pathNot: '^\\.\\./contract/' },
      to: { path: '^\\.\\./contract/', pathNot: '^\\.\\./contract/limits\\.ts$', dependencyTypesNot: ['type-only'] },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(node_modules|dist)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
  },
};
