"""The Kubernetes manifest of the batch (docs/kubernetes/quorvik-batch.yaml)
parses, and its three Jobs fit together: the plan Job writes the plan the
Indexed Job's tasks and the collect Job read, every pod mounts the same
claim, and task i is the pod of completion index i.
usage: check_manifest.py MANIFEST  (exit 77: no yaml module, skipped)"""
import sys

try:
    import yaml
except ImportError:
    print("skipped: python3 has no yaml module")
    sys.exit(77)

docs = [d for d in yaml.safe_load_all(open(sys.argv[1], encoding="utf-8")) if d]
jobs = {d["metadata"]["name"]: d for d in docs if d["kind"] == "Job"}
claims = {d["metadata"]["name"] for d in docs if d["kind"] == "PersistentVolumeClaim"}
failures = []


def command(job):
    return " ".join(job["spec"]["template"]["spec"]["containers"][0]["command"])


def plan_file(cmd):
    words = cmd.replace(";", " ").split()
    return words[words.index("--plan") + 1] if "--plan" in words else None


steps = {}
for name, job in jobs.items():
    cmd = command(job)
    step = "collect" if "--collect" in cmd else "task" if "--task" in cmd else "plan" if "--plan" in cmd else None
    if step is None:
        failures.append(f"{name}: runs no step of the batch: {cmd}")
        continue
    steps[step] = job
    pod = job["spec"]["template"]["spec"]
    if pod.get("restartPolicy") != "Never":
        failures.append(f"{name}: a pod that ends must not be restarted in place")
    used = {v["persistentVolumeClaim"]["claimName"] for v in pod["volumes"] if "persistentVolumeClaim" in v}
    if not used or not used <= claims:
        failures.append(f"{name}: mounts {used}, not the manifest's claim {claims}")

if set(steps) != {"plan", "task", "collect"}:
    failures.append(f"the steps are {sorted(steps)}, not plan, task and collect")
else:
    plans = {s: plan_file(command(j)) for s, j in steps.items()}
    if len(set(plans.values())) != 1:
        failures.append(f"the steps read different plans: {plans}")
    tasks = steps["task"]["spec"]
    if tasks.get("completionMode") != "Indexed":
        failures.append("the tasks' Job is not Indexed")
    if '--task "$JOB_COMPLETION_INDEX"' not in command(steps["task"]):
        failures.append("a task does not analyse the object of its completion index")
    if "ReadWriteMany" not in next(d for d in docs if d["kind"] == "PersistentVolumeClaim")["spec"]["accessModes"]:
        failures.append("the claim cannot be mounted by many pods at once")

for f in failures:
    print("FAIL:", f)
print(f"{len(docs)} documents, {len(jobs)} jobs" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
