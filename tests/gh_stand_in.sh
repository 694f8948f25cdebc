#!/bin/bash
# Stands in for the GitHub CLI in the CI recipes' test: the few calls the
# recipes make, answered from a state folder (GH_STATE) that holds the latest
# release's assets and the pull request's comments as GitHub's API lists them.
set -euo pipefail
[ -n "${GH_TOKEN:-}" ] || { echo "gh: GH_TOKEN is not set" >&2; exit 4; }
state=${GH_STATE:?}
comments=$state/comments.json
echo "gh $*" >>"$state/calls"

# The value of OPTION in the arguments that follow it.
option() {  # OPTION ARGS...
  local name=$1
  shift
  while [ $# -gt 1 ]; do
    [ "$1" = "$name" ] && { echo "$2"; return; }
    shift
  done
  echo "gh: $name missing" >&2
  exit 2
}

case "$1 $2" in
"release download")
  pattern=$(option --pattern "$@")
  [ -f "$state/release/$pattern" ] || { echo "release not found" >&2; exit 1; }
  cp "$state/release/$pattern" "$(option --output "$@")"
  ;;
"release upload")
  mkdir -p "$state/release"
  cp "$4" "$state/release/"
  ;;
"pr comment")
  body=$(option --body-file "$@")
  jq --rawfile body "$body" \
    '. + [{id: (map(.id) | max + 1), user: {login: "github-actions[bot]"}, body: $body}]' \
    "$comments" >"$comments.new"
  mv "$comments.new" "$comments"
  ;;
api*)
  path=$2
  if [ "$path" = --method ]; then
    [ "$3" = PATCH ] || { echo "gh: unexpected method $3" >&2; exit 2; }
    id=${4##*/}
    # The token may edit its own comments alone.
    author=$(jq -r --argjson id "$id" '.[] | select(.id == $id) | .user.login' "$comments")
    [ "$author" = "github-actions[bot]" ] || { echo "gh: HTTP 403 for comment $id" >&2; exit 1; }
    field=$(option -F "$@")
    jq --argjson id "$id" --rawfile body "${field#body=@}" \
      'map(if .id == $id then .body = $body else . end)' "$comments" >"$comments.new"
    mv "$comments.new" "$comments"
  else
    [[ $path == repos/*/issues/*/comments ]] || { echo "gh: unexpected path $path" >&2; exit 2; }
    jq -r "$(option --jq "$@")" "$comments"
  fi
  ;;
*)
  echo "gh: unexpected call: $*" >&2
  exit 2
  ;;
esac
