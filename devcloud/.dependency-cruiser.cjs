// The dev cloud's import rules: routes on top, the rules they share below them, SQL at the bottom.
const routes = '^src/api/|^src/(auth|runner)/(routes|test-page)\\.ts$';

module.exports = {
  forbidden: [
    { name: 'no-cycles', comment: 'Type-only imports count too.', severity: 'error', from: {}, to: { circular: true } },
    {
      name: 'data-is-the-floor',
      comment: 'data holds the SQL; it builds on the database, the crypto helpers and the contract only.',
      severity: 'error',
      from: { path: '^src/data/' },
      to: { path: '^src/', pathNot: '^src/(data/|db\\.ts$|crypto\\.ts$)' },
    },
    {
      name: 'domain-below-routes',
      comment: 'The shared rules know no route and no demo piece; the demo bots reach them through an interface.',
      severity: 'error',
      from: { path: '^src/domain/' },
      to: { path: `${routes}|^src/demo/|^src/app\\.ts$` },
    },
    {
      name: 'demo-imports-no-route',
      severity: 'error',
      from: { path: '^src/demo/' },
      to: { path: `${routes}|^src/app\\.ts$` },
    },
    {
      name: 'route-imports-no-route',
      comment: 'What two route files share belongs in domain.',
      severity: 'error',
      from: { path: routes },
      to: { path: routes },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
  },
};
