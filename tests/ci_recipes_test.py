#!/usr/bin/python3
"""Runs the CI recipes of docs/ci.md, word for word, on the example tree.

The GitHub workflow's jobs run step by step as a runner would run them: each
`run` in the shell the workflow names, `if:` conditions obeyed, actions
(`uses:`) left out, and `gh` answered by tests/gh_stand_in.sh. A release, the
pull requests before and after it, and a pull request whose image grew too
much must end as the recipe promises. The GitLab and Jenkins lines run in the
shells those systems use, and so does the command line of the README's
"In CI"; the Azure recipe must be for a Windows agent.

Arguments: CI-RECIPES README SCRATCH-DIR PROGRAM MAKE-EXAMPLE-TREE CATALOGUE GH-STAND-IN
"""
import json
import os
import re
import shutil
import stat
import subprocess
import sys

import yaml

recipes_path, readme_path, scratch, program, make_example_tree, catalogue, gh_stand_in = map(
    os.path.abspath, sys.argv[1:8])

# What the workflow's ${{ }} expressions read, as on a runner.
EXPRESSIONS = {
    "github.token": "token-of-the-run",
    "github.event.release.tag_name": "v1.1.0",
    "github.event.pull_request.number": "7",
}
# A runner's shells: the default runs `bash -e`, `shell: bash` adds pipefail.
GITHUB_SHELLS = {
    None: ["bash", "-e"],
    "bash": ["bash", "--noprofile", "--norc", "-eo", "pipefail"],
}
HEADING = "### rom-size-validator: "
BOT = "github-actions[bot]"
# Comments the pull request already has, which the recipe must leave alone: a
# person's that quotes an earlier summary, and another workflow's under the
# same account.
EARLIER_COMMENTS = [
    {"id": 1, "user": {"login": "a-reviewer"}, "body": HEADING + "Error\n\nWhy is it failing?"},
    {"id": 2, "user": {"login": BOT}, "body": "Coverage: 81%"},
]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def fenced_blocks(text, language):
    return re.findall(r"^```%s\n(.*?)^```$" % language, text, re.M | re.S)


def executable(path, text):
    with open(path, "w") as file:
        file.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def tree(name, change=None):
    """A copy of the example tree, changed by CHANGE(root)."""
    example = os.path.join(scratch, "trees", "example")
    if not os.path.exists(example):
        subprocess.run([make_example_tree, example], check=True)
    root = os.path.join(scratch, "trees", name)
    # cp keeps the images' holes, which make up nearly all of them.
    subprocess.run(["cp", "-R", example, root], check=True)
    if change:
        change(root)
    return root


def without_the_full_image(root):
    # It fills its flash to the byte, which the pull request's 5% budget fails.
    os.remove(os.path.join(root, "demo-1", "fw-1.1.trx"))


def grown_by_100_kib(root):
    without_the_full_image(root)
    with open(os.path.join(root, "demo-2", "release", "fw-2.0.trx"), "ab") as image:
        image.truncate(image.seek(0, os.SEEK_END) + 100 * 1024)


def workspace(name, images):
    """A fresh checkout: the catalogue, and a build that copies IMAGES."""
    work = os.path.join(scratch, "runs", name)
    os.makedirs(work)
    shutil.copy(catalogue, os.path.join(work, "products.json"))
    executable(os.path.join(work, "build-images"),
               '#!/bin/sh\nrm -rf "$1"\nmkdir -p "$(dirname "$1")"\ncp -R "%s" "$1"\n' % images)
    return work


def environment(work, extra):
    bin_dir = os.path.join(scratch, "bin")
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"],
               GH_STATE=os.path.join(scratch, "github"), GITHUB_REPOSITORY="ostrel/firmware")
    env.update(extra)
    return env


def expand(value):
    return re.sub(r"\$\{\{\s*(.*?)\s*\}\}", lambda match: EXPRESSIONS[match.group(1)], str(value))


def step_runs(step, failed, work):
    condition = step.get("if")
    if condition is None:
        return not failed
    match = re.fullmatch(r"always\(\)(?: && hashFiles\('([^']+)'\) != '')?", condition)
    if not match:
        raise SystemExit("the test does not know the condition: " + condition)
    return match.group(1) is None or os.path.exists(os.path.join(work, match.group(1)))


def run_github_job(workflow, job_name, event, images):
    """Runs the job as the runner would; gives the names of its failed steps."""
    job = workflow["jobs"][job_name]
    check(job.get("if") == "github.event_name == '%s'" % event,
          "the %s job runs on other events than %s" % (job_name, event))
    shell = GITHUB_SHELLS[workflow.get("defaults", {}).get("run", {}).get("shell")]
    work = workspace("%s-%d" % (job_name, len(os.listdir(os.path.join(scratch, "runs")))), images)
    summary = os.path.join(work, "step-summary.md")
    with open(summary, "w") as file:
        file.write("Built 3 images.\n")
    job_env = {key: expand(value) for key, value in job.get("env", {}).items()}
    job_env["GITHUB_STEP_SUMMARY"] = summary
    failed_steps = []
    for number, step in enumerate(job["steps"]):
        if "uses" in step or not step_runs(step, failed_steps, work):
            continue
        script = os.path.join(work, "step-%d.sh" % number)
        with open(script, "w") as file:
            file.write(step["run"])
        step_env = {key: expand(value) for key, value in step.get("env", {}).items()}
        run = subprocess.run(shell + [script], cwd=work,
                             env=environment(work, {**job_env, **step_env}),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            failed_steps.append(step.get("name", step["run"].split()[0]))
            print("step %r of the %s job ended with status %d:\n%s"
                  % (failed_steps[-1], job_name, run.returncode, run.stdout))
    with open(summary) as file:
        return failed_steps, file.read(), work


def comments():
    with open(os.path.join(scratch, "github", "comments.json")) as file:
        return json.load(file)


def our_comment():
    ours = [comment for comment in comments()
            if comment["user"]["login"] == BOT and comment["body"].startswith(HEADING)]
    check(len(ours) == 1, "the pull request has %d comments of the recipe, not one" % len(ours))
    return ours[0]["body"] if ours else ""


def check_github(workflow):
    check(workflow.get(True, workflow.get("on")) == {"release": {"types": ["published"]},
                                                     "pull_request": None},
          "the workflow does not run on published releases and pull requests")
    release_tree = tree("release", without_the_full_image)

    # Before the first release: no baseline, and no failure for want of one.
    failed, summary, _ = run_github_job(workflow, "pull-request", "pull_request", release_tree)
    check(failed == [], "the pull request before the first release failed: %s" % failed)
    check(summary.startswith("Built 3 images.\n### rom-size-validator: OK\n"),
          "the job summary does not follow what an earlier step wrote:\n" + summary)
    check("| Change |" not in summary, "a pull request without a release compared sizes")
    check(comments()[:2] == EARLIER_COMMENTS, "the earlier comments changed")
    check("### rom-size-validator: OK" in our_comment(), "the comment lacks the summary")

    failed, _, work = run_github_job(workflow, "release", "release", release_tree)
    check(failed == [], "the release job failed: %s" % failed)
    asset = os.path.join(scratch, "github", "release", "rom-sizes.json")
    check(os.path.exists(asset), "the release job uploaded no rom-sizes.json")
    if os.path.exists(asset):
        with open(asset, "rb") as uploaded, open(os.path.join(work, "rom-sizes.json"), "rb") as made:
            check(uploaded.read() == made.read(), "the release asset is not the release's report")

    # A pull request whose image grew: compared, failed by its check alone,
    # and summed up all the same, in the one comment.
    failed, summary, _ = run_github_job(workflow, "pull-request", "pull_request",
                                        tree("grown", grown_by_100_kib))
    check(failed == ["Check the images"], "the grown image failed the steps %s" % failed)
    check(summary.startswith("Built 3 images.\n### rom-size-validator: Error\n")
          and "| +100 KiB | grew by 100 KiB" in summary,
          "the job summary does not show the growth:\n" + summary)
    body = our_comment()
    check("| +100 KiB | grew by 100 KiB" in body, "the comment was not updated:\n" + body)
    check(comments()[:2] == EARLIER_COMMENTS and len(comments()) == 3,
          "the pull request's comments are not the earlier ones and the recipe's")

    with open(os.path.join(scratch, "github", "calls")) as file:
        calls = file.read()
    check("gh release upload v1.1.0 rom-sizes.json" in calls, "no upload to the release's tag")


def shell_lines_pass(name, shell, lines, artifacts):
    work = workspace(name, tree(name))
    for line in lines:
        run = subprocess.run(shell + [line], cwd=work, env=environment(work, {}),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        check(run.returncode == 0, "%s: %r ended with status %d:\n%s"
              % (name, line, run.returncode, run.stdout))
    for artifact in artifacts:
        check(os.path.exists(os.path.join(work, artifact)), "%s made no %s" % (name, artifact))


def main():
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "runs"))
    os.makedirs(os.path.join(scratch, "github"))
    with open(os.path.join(scratch, "github", "comments.json"), "w") as file:
        json.dump(EARLIER_COMMENTS, file)
    os.makedirs(os.path.join(scratch, "bin"))
    open(os.path.join(scratch, "github", "calls"), "w").close()
    os.symlink(program, os.path.join(scratch, "bin", "rom-size-validator"))
    os.symlink(gh_stand_in, os.path.join(scratch, "bin", "gh"))

    with open(recipes_path) as file:
        text = file.read()
    documents = [yaml.safe_load(block) for block in fenced_blocks(text, "yaml")]
    github = [document for document in documents if "jobs" in document]
    gitlab = [document for document in documents if "rom-sizes" in document]
    azure = [document for document in documents if "pool" in document]
    check(len(github) == 1 and len(gitlab) == 1 and len(azure) == 1,
          "not one recipe each for GitHub, GitLab and Azure")
    for workflow in github:
        check_github(workflow)
    for job in gitlab:
        shell_lines_pass("gitlab", ["bash", "-e", "-c"], job["rom-sizes"]["script"],
                         job["rom-sizes"]["artifacts"]["paths"]
                         + [job["rom-sizes"]["artifacts"]["reports"]["junit"]])
    jenkins = re.findall(r"^sh '([^']*)'$", "".join(fenced_blocks(text, "groovy")), re.M)
    check(len(jenkins) == 2, "the Jenkins recipe has %d sh steps, not 2" % len(jenkins))
    shell_lines_pass("jenkins", ["sh", "-xe", "-c"], jenkins, ["rom-sizes.xml"])
    with open(readme_path) as file:
        in_ci = file.read().split("\n## In CI\n")[-1].split("\n## ")[0]
    lines = [line for block in fenced_blocks(in_ci, "") for line in block.splitlines()]
    check(lines, "the README's In CI shows no command line")
    shell_lines_pass("readme", ["bash", "-eo", "pipefail", "-c"],
                     ["./build-images out/release"] + lines, ["rom-sizes.json", "rom-sizes.xml"])
    for pipeline in azure:
        check("windows" in pipeline["pool"]["vmImage"], "the Azure recipe is not for Windows")

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


sys.exit(main())
