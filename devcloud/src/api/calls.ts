import { asMember } from "../auth/member.ts";
import type { Cloud } from "../cloud.ts";
import { visibleCalls } from "../data/calls.ts";
import { notFound } from "../http/errors.ts";
import { ok } from "../http/request.ts";
import type { Router } from "../http/router.ts";

export function callRoutes(router: Router, cloud: Cloud): void {
  router.add(
    "GET",
    "/api/calls/:id",
    asMember(cloud, (req, member) => {
      const call = visibleCalls(cloud.db, member.workspaceId, member.person.id).find((c) => c.id === req.params.id);
      if (!call) throw notFound("call");
      return ok({ call });
    }),
  );
}
